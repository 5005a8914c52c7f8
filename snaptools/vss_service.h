#pragma once
#include "snaptools/shadow_service.h"

// Which interface layout and exports of vssapi.dll a build talks to.
enum class VssLayout {
    kWindowsXp,     // XP's older IVssBackupComponents; backup context only
    kServer2003,    // the later layout; only the C++ export names
    kVistaAndLater,
};

// The shadow copy service of this system, reached through vssapi.dll.
ShadowServicePtr CreateVssShadowService(VssLayout layout);
