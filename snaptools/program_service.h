#pragma once
#include "snaptools/shadow_service.h"

// The service a build of the tool or library talks to: the system's shadow
// copy service in the shipped builds, the test stand-in in the test builds.
ShadowServicePtr CreateProgramShadowService();
