#pragma once
// The COM objects the model hands out, in the layout of the edition asked for.
#include <windows.h>
#include <vss.h>

namespace vssmodel {

// CreateVssBackupComponents under either export name; `exportName` is what
// the log calls it. On edition xp the object has the XP layout.
HRESULT CreateComponents(const char* exportName, void** components);
// VssFreeSnapshotProperties under either export name.
void FreeProperties(const char* exportName, VSS_SNAPSHOT_PROP* properties);

}  // namespace vssmodel
