#pragma once
// Where the model keeps its shadow copies: one folder per copy under
// \\?\GLOBALROOT\Device\, and a record per persistent copy so that another
// process can find and delete it by its ID.
#include <windows.h>
#include <vss.h>

#include <string>
#include <vector>

namespace vssmodel {

struct CopyRecord {
    GUID snapshotId = GUID_NULL;
    GUID setId = GUID_NULL;
    int number = 0;          // N of HarddiskVolumeShadowCopyN
    std::wstring volume;     // "X:\"
    LONG context = 0;
    LONG setCount = 1;       // copies in its set
    FILETIME created = {};
};

// \\?\GLOBALROOT\Device\HarddiskVolumeShadowCopy<N>
std::wstring DeviceName(int number);
// A \\?\Volume{...}\ name, the same for a drive letter every time.
std::wstring VolumeGuidName(const std::wstring& volume);
// The attributes a copy of this context reports.
LONG SnapshotAttributes(LONG context);

// Makes a frozen copy of the volume's whole tree in the next free numbered
// folder; *number receives N. Files that cannot be read are logged as skipped.
HRESULT MakeVolumeCopy(const std::wstring& volume, int* number);
void RemoveVolumeCopy(int number);

bool WriteRecord(const CopyRecord& record);
bool ReadRecord(const GUID& snapshotId, CopyRecord* record);
std::vector<CopyRecord> ReadAllRecords();
void RemoveRecord(const GUID& snapshotId);

}  // namespace vssmodel
