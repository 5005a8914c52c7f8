#pragma once
#include "snaptools/shadow_service.h"

// The shadow copy service of this system, reached through vssapi.dll.
ShadowServicePtr CreateVssShadowService();
