// The exported functions of the model's vssapi.dll (names set in the .def
// files) and its unload check.
#include <windows.h>
#include <vss.h>
#include <vsserror.h>

#include "snaptools/vssmodel/com_objects.h"
#include "snaptools/vssmodel/model.h"

using namespace vssmodel;

namespace {

// The plain export names came with Vista; on XP and Server 2003 they do not
// exist, so a caller that uses them there is wrong.
bool InternalExportsExist() {
    Edition edition = CurrentEdition();
    return edition != Edition::Xp && edition != Edition::Server2003;
}

}  // namespace

extern "C" HRESULT __stdcall VssModelCreate(void** components) {
    return CreateComponents("CreateVssBackupComponents", components);
}

extern "C" HRESULT __stdcall VssModelCreateInternal(void** components) {
    if (!InternalExportsExist()) {
        LogViolation(std::string("CreateVssBackupComponentsInternal does not exist on edition ") +
                     EditionName(CurrentEdition()));
        LogCall("CreateVssBackupComponentsInternal", E_NOTIMPL);
        if (components) *components = nullptr;
        return E_NOTIMPL;
    }
    return CreateComponents("CreateVssBackupComponentsInternal", components);
}

extern "C" void __stdcall VssModelFree(VSS_SNAPSHOT_PROP* properties) {
    FreeProperties("VssFreeSnapshotProperties", properties);
}

extern "C" void __stdcall VssModelFreeInternal(VSS_SNAPSHOT_PROP* properties) {
    if (!InternalExportsExist()) {
        LogViolation(std::string("VssFreeSnapshotPropertiesInternal does not exist on edition ") +
                     EditionName(CurrentEdition()));
        LogCall("VssFreeSnapshotPropertiesInternal", E_NOTIMPL);
        return;
    }
    FreeProperties("VssFreeSnapshotPropertiesInternal", properties);
}

// Test hook: live objects and strings not freed, in this process.
extern "C" void __stdcall VssModelLiveCounts(LONG* objects, LONG* strings) {
    if (objects) *objects = LiveObjects();
    if (strings) *strings = LiveStrings();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved) {
    if (reason != DLL_PROCESS_DETACH) return TRUE;
    try {
        LONG objects = LiveObjects();
        LONG strings = LiveStrings();
        // reserved is null for FreeLibrary, set when the process ends.
        if (!reserved && objects > 0)
            LogLine("violation unloaded while " + std::to_string(objects) + " objects alive");
        if (objects > 0 || strings > 0)
            LogLine("leak objects=" + std::to_string(objects) + " strings=" + std::to_string(strings));
        else
            LogLine("unload clean");
    } catch (...) {
    }
    return TRUE;
}
