#pragma once
// The copy of one file: never onto what is there, never half written under
// its name, read back where asked.
#include <windows.h>

#include <cstdint>
#include <string>

#include "copy/copy_control.h"
#include "copy/file_hash.h"
#include "copy/target_entries.h"
#include "copy/write_journal.h"

// The function every file copy goes through: CopyFileExW, or what a test puts
// in its place (one that fails after writing part of the file, or waits to
// be cancelled, or refuses a file as its permissions would). A copy it
// refuses with ERROR_ACCESS_DENIED is made again with the backup rights
// (copy/backup_copy.h).
using CopyFileFunction = BOOL(WINAPI*)(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data,
                                       LPBOOL cancel, DWORD flags);

// What a copy that is read back (/v) tells: whether the last attempt's
// copy, read back from the disk, held what the source holds, and the two
// hashes that were compared; and how often a copy read back wrong, with
// what the first of those held.
struct CopyCheck {
    bool verified = false;
    FileHash source;
    FileHash copy;
    int mismatches = 0;
    FileHash firstWrongCopy;
};

// The error of a copy whose read-back differed from its source twice: the
// bad copy is gone, a replaced file keeps its old content. Bit 29 marks an
// error code of a program's own, which no system code uses.
constexpr DWORD kErrorVerificationFailed = 0x20000000 | 0x5601;

// What one file copy works with besides its paths: the copy function, and
// where there are, the control it shares with the thread that waits for it
// and the job's journal. With a check, each copy is read back past the
// system's cache and compared with the source before it counts as made (it
// takes the target's name only then, or is gone again while the journal
// still names it); a copy that differs is made once more.
struct FileCopyTools {
    CopyFileFunction copyFile = CopyFileExW;
    CopyControl* control = nullptr;
    WriteJournal* journal = nullptr;
    CopyCheck* check = nullptr;
    // A replacement moves the old file here first, where it is kept (mirror
    // mode), as a removal moves an entry (`entries`, the file system's when
    // null); empty: the old file is replaced in place.
    std::wstring keepOldAt;
    const TargetEntries* entries = nullptr;
};

// Copies source to target, which is expected not to exist. A file of that
// name is never replaced: the copy fails with ERROR_FILE_EXISTS (or
// ERROR_ALREADY_EXISTS) and that file stays as it was (IsExistsError).
// viaTemporary: the copy is written beside target under a temporary name and
// renamed once complete, so a program killed meanwhile leaves no half
// file under target's name. On any other failure, or when cancelled
// (ERROR_REQUEST_ABORTED), nothing of the copy is left. The journal, where
// there is one, hears each name the copy is written under until it is whole
// there or gone, so that the next run can tell what a killed program left.
DWORD CopyNewFile(const std::wstring& source, const std::wstring& target, bool viaTemporary,
                  const FileCopyTools& tools = {});

// Copies source over the existing file target without ever leaving target
// damaged: the copy is written beside it under a temporary name and takes
// target's place only once complete. With tools.keepOldAt, the old file is
// moved there just before (the journal notes it first): a kill in between
// leaves it kept there and the name free for the next run's copy. On
// failure target is untouched (or back), the partial copy is gone, and the
// result is the system error code of the step that failed.
DWORD ReplaceFileByCopy(const std::wstring& source, const std::wstring& target, const FileCopyTools& tools = {});

// The copy's error when a file of the target's name exists.
bool IsExistsError(DWORD error);
