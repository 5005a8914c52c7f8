/*
 * Carries /p permissions through a tree copy and counts what became of them for each file and
 * folder. StartKeepingSecurity runs first: it resets securityWritten and sets job.security.via
 * only when the target's file system keeps permissions. The calls for each file and folder then
 * add to the outcome's kept, updated and not-kept counts and to securityWritten, noting each
 * failure. SettleTreeSecurity runs last and acts only when something was written.
 */
#include "copy/tree_security.h"

#include "common/path.h"
#include "common/text.h"
#include "copy/keep_security.h"
#include "copy/tree_questions.h"

namespace {

void NoteNotKept(TreeCopyJob& job, const std::wstring& shownSource, const std::wstring& target, DWORD error) {
    Note(job, L"Permissions not kept: " + shownSource + L" => " + ShownPath(job, target) + L": error code " +
                  ErrorCodeText(error));
}

}  // namespace

void StartKeepingSecurity(TreeCopyJob& job, const std::wstring& targetFolder) {
    // Both are reset before the /p check, so each start begins from zero and a run without /p
    // leaves via null.
    job.security.via = nullptr;
    job.securityWritten = 0;
    if (!job.options.permissions) return;
    const FileSecurity& security = *job.collaborators.security;
    if (security.KeepsPermissions(targetFolder)) {
        job.security.via = &security;
        return;
    }
    // permissionsLost holds this single message, and the copy goes on without permissions.
    job.outcome.permissionsLost = L"Permissions were not kept: the file system of " +
                                  ShownPath(job, WithTrailingBackslash(targetFolder)) +
                                  L" keeps none (FAT32, exFAT or a share without them). The files were copied "
                                  L"without them.";
    Note(job, job.outcome.permissionsLost);
}

void CountFileSecurity(TreeCopyJob& job, const std::wstring& shownSource, const std::wstring& target, DWORD error) {
    if (error == 0) {
        ++job.securityWritten;
        ++job.outcome.filesSecurityKept;
        return;
    }
    ++job.outcome.filesSecurityNotKept;
    NoteNotKept(job, shownSource, target, error);
}

void UpdateUnchangedFileSecurity(TreeCopyJob& job, const std::wstring& source, const std::wstring& shownSource,
                                 const std::wstring& target) {
    const SecurityUpdate update = UpdateSecurity(job.security, source, target);
    // An update whose security already matched has error 0 and written false, so it counts as kept
    // but not as updated.
    if (update.error == 0) ++job.outcome.filesSecurityKept;
    if (update.written) {
        ++job.securityWritten;
        ++job.outcome.filesSecurityUpdated;
    } else if (update.error != 0) {
        ++job.outcome.filesSecurityNotKept;
        NoteNotKept(job, shownSource, target, update.error);
    }
}

void KeepFolderSecurity(TreeCopyJob& job, const std::wstring& source, const std::wstring& shownSource,
                        const std::wstring& target, bool madeByCopy) {
    if (!job.security.On()) return;
    const std::wstring folder = WithoutTrailingBackslash(target);
    SecurityUpdate update;
    // A folder the copy made gets its source's security outright; an existing folder goes through
    // UpdateSecurity, which may write nothing.
    if (madeByCopy) {
        update.error = GiveSecurity(job.security, WithoutTrailingBackslash(source), folder);
        update.written = update.error == 0;
    } else {
        update = UpdateSecurity(job.security, WithoutTrailingBackslash(source), folder);
    }
    if (update.written) ++job.securityWritten;
    if (update.error == 0) {
        ++job.outcome.foldersSecurityKept;
        return;
    }
    ++job.outcome.foldersSecurityNotKept;
    NoteNotKept(job, WithoutTrailingBackslash(shownSource), folder, update.error);
}

void SettleTreeSecurity(TreeCopyJob& job, const std::wstring& sourceFolder, const std::wstring& targetFolder,
                        bool sourceIsRoot) {
    // With no security written in the run there is nothing to settle, and the system's walk over
    // the whole copy is skipped.
    if (!job.security.On() || job.securityWritten == 0) return;
    const std::wstring target = WithoutTrailingBackslash(targetFolder);
    // The system walks the whole copy for it, which takes a while on a large tree.
    Tell(job, [](CopyProgress& progress) { progress.ClosingStep(L"Passing on permissions"); });
    const DWORD error = SettleTopSecurity(job.security, WithoutTrailingBackslash(sourceFolder), target, sourceIsRoot,
                                          IsRootPath(target));
    if (error == 0) {
        ++job.outcome.foldersSecurityKept;
        return;
    }
    ++job.outcome.foldersSecurityNotKept;
    Note(job, L"Permissions not kept: " + ShownPath(job, WithTrailingBackslash(target)) +
                  L": it could not pass on what it inherits to the copy: error code " + ErrorCodeText(error));
}

bool IsRootPath(const std::wstring& path) {
    std::wstring rest = WithoutTrailingBackslash(WithoutLongPathPrefix(path));
    if (rest.size() == 2 && rest[1] == L':') return true;
    // The long UNC form \\?\UNC\server\share is turned into \\server\share before the names are
    // counted.
    if (rest.compare(0, 4, L"UNC\\") == 0) rest = L"\\\\" + rest.substr(4);
    if (rest.compare(0, 2, L"\\\\") != 0) return false;
    // \\server\share: two names and no more.
    const size_t share = rest.find(L'\\', 2);
    // Example: in \\server\share the backslash at index 8 has none after it, so the result is
    // true; \\server\share\x has another, so it is false; \\server has none at all, so it is
    // false.
    return share != std::wstring::npos && rest.find(L'\\', share + 1) == std::wstring::npos;
}
