#include "copy/file_copy.h"

#include "common/path.h"
#include "common/text.h"
#include "copy/backup_copy.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace {

// Removes a file this program made, also when the copy marked it read-only;
// never a folder that happens to have the name.
void RemoveOwnFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

bool IsMissing(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
}

// What the system's copy tells of one file: how far it has come, to the
// copy's control, and which file it made, to the journal.
struct CopyWatch {
    CopyControl* control;
    WriteJournal* journal;
    const std::wstring* target;
    bool made = false;
};

// Runs on the copying thread, inside the system's copy: nothing that throws.
DWORD CALLBACK WatchCopy(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER streamSize,
                         LARGE_INTEGER streamTransferred, DWORD stream, DWORD reason, HANDLE source,
                         HANDLE destination, LPVOID data) {
    auto* watch = static_cast<CopyWatch*>(data);
    // The first stream's switch comes before any data is written.
    if (reason == CALLBACK_STREAM_SWITCH && !watch->made && watch->journal && destination) {
        watch->made = true;
        watch->journal->Made(*watch->target, destination);
    }
    if (!watch->control) return PROGRESS_CONTINUE;
    return CopyControl::Progress(total, transferred, streamSize, streamTransferred, stream, reason, source,
                                 destination, watch->control);
}

// One copy through the copy function, never onto an existing file. A source
// whose permissions deny reading it is read with the backup rights instead;
// a refusal that left something under target's name (or found something
// there) is the target's, and stays the copy's error.
DWORD CopyOnce(const std::wstring& source, const std::wstring& target, const FileCopyTools& tools) {
    CopyControl* control = tools.control;
    CopyWatch watch{control, tools.journal, &target};
    const BOOL copied = tools.copyFile(source.c_str(), target.c_str(), WatchCopy, &watch,
                                       control ? control->CancelFlag() : nullptr, COPY_FILE_FAIL_IF_EXISTS);
    if (copied) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && IsMissing(target)) return CopyWithBackupRights(source, target, control);
    return error;
}

// Notes in the job's journal, where there is one, that a file is being
// written under a name, and then that it is whole there or gone.
void Begin(WriteJournal* journal, const std::wstring& path) {
    if (journal) journal->Begin(path);
}
void End(WriteJournal* journal, const std::wstring& path) {
    if (journal) journal->End(path);
}

// With a check: reads back the copy just written and compares it with its
// source; kErrorVerificationFailed when they differ.
DWORD VerifyCopy(const std::wstring& source, const std::wstring& written, const FileCopyTools& tools) {
    CopyCheck* check = tools.check;
    if (!check) return 0;
    check->verified = false;
    if (DWORD error = HashFile(source, tools.control, &check->source)) return error;
    if (DWORD error = HashFileFromDisk(written, tools.control, &check->copy)) return error;
    check->verified = check->source == check->copy;
    if (check->verified) return 0;
    if (check->mismatches++ == 0) check->firstWrongCopy = check->copy;
    return kErrorVerificationFailed;
}

// Copies source to a new file of a temporary name in target's folder.
// On success *temporary is its path, noted in the journal as unfinished
// until the caller has renamed or removed it; on failure nothing of it is left.
DWORD CopyToTemporary(const std::wstring& source, const std::wstring& target, const FileCopyTools& tools,
                      std::wstring* temporary) {
    WriteJournal* journal = tools.journal;
    static std::atomic<unsigned> serial{GetTickCount()};
    const size_t slash = target.rfind(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && IsExistsError(error); ++attempt) {
        *temporary = folder + TemporaryCopyName(serial++);
        Begin(journal, *temporary);
        // A file of that name is not ours to overwrite: try the next name.
        error = CopyOnce(source, *temporary, tools);
        if (error != 0) {
            if (!IsExistsError(error)) RemoveOwnFile(*temporary);
            End(journal, *temporary);
        }
    }
    return error;
}

// Copies under a temporary name, then gives the whole copy target's name.
DWORD CopyAndRename(const std::wstring& source, const std::wstring& target, DWORD moveFlags,
                    const FileCopyTools& tools) {
    std::wstring temporary;
    DWORD error = CopyToTemporary(source, target, tools, &temporary);
    if (error != 0) return error;
    error = VerifyCopy(source, temporary, tools);
    if (error != 0 || !MoveFileExW(temporary.c_str(), target.c_str(), moveFlags)) {
        if (error == 0) error = GetLastError();
        RemoveOwnFile(temporary);
    }
    End(tools.journal, temporary);
    return error;
}

// Copies under a temporary name, moves the old file to where it is kept,
// and gives the copy its name.
DWORD CopyKeepingOld(const std::wstring& source, const std::wstring& target, const FileCopyTools& tools) {
    std::wstring temporary;
    DWORD error = CopyToTemporary(source, target, tools, &temporary);
    if (error != 0) return error;
    error = VerifyCopy(source, temporary, tools);
    if (error == 0) {
        if (tools.journal) tools.journal->Aside(target, tools.keepOldAt);
        error = (tools.entries ? *tools.entries : FileSystemTargetEntries()).Move(target, tools.keepOldAt);
        if (error == 0 && !MoveFileExW(temporary.c_str(), target.c_str(), 0)) {
            error = GetLastError();
            MoveFileExW(tools.keepOldAt.c_str(), target.c_str(), 0);  // the old file takes its name again
        }
        End(tools.journal, target);
    }
    if (error != 0) RemoveOwnFile(temporary);
    End(tools.journal, temporary);
    return error;
}

DWORD CopyNewFileOnce(const std::wstring& source, const std::wstring& target, bool viaTemporary,
                      const FileCopyTools& tools) {
    if (!viaTemporary) {
        Begin(tools.journal, target);
        DWORD error = CopyOnce(source, target, tools);
        if (error == 0) error = VerifyCopy(source, target, tools);
        // A failed copy may leave a part of the file (a full disk): it was made
        // by this copy unless the name was taken before.
        if (error != 0 && !IsExistsError(error)) RemoveOwnFile(target);
        End(tools.journal, target);
        return error;
    }
    // No MOVEFILE_REPLACE_EXISTING: a file that took the name meanwhile stays.
    return CopyAndRename(source, target, 0, tools);
}

}  // namespace

bool IsExistsError(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

DWORD CopyNewFile(const std::wstring& source, const std::wstring& target, bool viaTemporary,
                  const FileCopyTools& tools) {
    Wow64RedirectionOff realSystemFolder;
    const DWORD error = CopyNewFileOnce(source, target, viaTemporary, tools);
    // A copy that read back other bytes than its source's is made once more.
    if (error == kErrorVerificationFailed) return CopyNewFileOnce(source, target, viaTemporary, tools);
    return error;
}

DWORD ReplaceFileByCopy(const std::wstring& source, const std::wstring& target, const FileCopyTools& tools) {
    Wow64RedirectionOff realSystemFolder;
    const auto once = [&] {
        return tools.keepOldAt.empty() ? CopyAndRename(source, target, MOVEFILE_REPLACE_EXISTING, tools)
                                       : CopyKeepingOld(source, target, tools);
    };
    const DWORD error = once();
    if (error == kErrorVerificationFailed) return once();
    return error;
}
