#include "copy/journal_recovery.h"

#include <aclapi.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/path.h"
#include "common/text.h"
#include "copy/source_folders.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"

namespace {

// Clocks and file systems keep times to 2 seconds (FAT); a little more than
// that is "at the same moment".
constexpr uint64_t kClockSlack = 2 * 10000000ull;  // 2 s in 100 ns

std::wstring_view FileNameOf(std::wstring_view path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// A path the journal may name: below its folder, without "." or ".." steps,
// streams or a second root.
bool IsPlainRelativePath(std::wstring_view path) {
    if (path.empty() || path.size() > 32000 || path.front() == L'\\' || path.back() == L'\\') return false;
    if (path.find_first_of(L":/") != std::wstring_view::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos) end = path.size();
        const std::wstring_view step = path.substr(start, end - start);
        if (step.empty() || step == L"." || step == L"..") return false;
        start = end + 1;
    }
    return true;
}

// Whether the file and every folder on the way from `folder` to it are
// plain: a link on the way would lead the removal elsewhere.
bool NoLinkOnTheWay(const std::wstring& folder, const std::wstring& relative) {
    size_t at = 0;
    for (;;) {
        at = relative.find(L'\\', at);
        const std::wstring step = folder + relative.substr(0, at);
        const DWORD attributes = GetFileAttributesW(step.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
        if (at == std::wstring::npos) return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
        ++at;
    }
}

struct LocalMemory {
    void* memory = nullptr;
    ~LocalMemory() {
        if (memory) LocalFree(memory);
    }
};

// Whether the journal was made by this user or by an administrator (as the
// program runs): a journal made by someone else must not make it remove files.
bool OwnedByUsOrAdministrators(HANDLE journal) {
    PSID owner = nullptr;
    LocalMemory descriptor;
    return GetSecurityInfo(journal, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                           reinterpret_cast<PSECURITY_DESCRIPTOR*>(&descriptor.memory)) == ERROR_SUCCESS &&
           owner && IsTrustedOwner(owner);
}

std::string ReadAll(HANDLE file) {
    std::string text;
    char buffer[16384];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    return text;
}

class FileSystemFacts : public FileFacts {
public:
    std::optional<FoundFile> Look(const std::wstring& path) const override {
        UniqueFileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!file || !GetFileInformationByHandle(file.Get(), &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            return std::nullopt;
        return FoundFile{IdentityOf(info), FileTimeTicks(info.ftLastWriteTime)};
    }
};

// Removes one file the killed job left, also when the copy marked it read-only.
void RemoveLeftFile(const std::wstring& path, const JournalNotes& notes) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path.c_str())) {
        notes({L"Removed what a run that was killed left half written: ", path, L""});
        return;
    }
    const DWORD error = GetLastError();
    SetFileAttributesW(path.c_str(), attributes);
    notes({L"Could not remove what a run that was killed left half written: ", path,
           L" (error code " + ErrorCodeText(error) + L")"});
}

// The journal has been dealt with: it goes. One that cannot be deleted gets
// an end for each file it named, so that the next run does not remove and
// copy them again; it is left hidden as it was.
void EndJournal(const std::wstring& journalPath, const JournalContent& content, const JournalNotes& notes) {
    SetFileAttributesW(journalPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(journalPath.c_str())) return;
    const DWORD error = GetLastError();
    std::string ends;
    for (const UnfinishedFile& entry : content.unfinished) ends += EndLine(entry.path);
    for (const MovedAside& aside : content.movedAside) ends += EndLine(aside.path);
    UniqueFileHandle journal(
        CreateFileW(journalPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD written = 0;
    const bool marked =
        journal && WriteFile(journal.Get(), ends.data(), static_cast<DWORD>(ends.size()), &written, nullptr) &&
        written == ends.size();
    journal.Reset();
    SetFileAttributesW(journalPath.c_str(), FILE_ATTRIBUTE_HIDDEN);
    notes({L"The journal of a run that was killed could not be deleted: ", journalPath,
           L" (error code " + ErrorCodeText(error) + L"). " +
               (marked ? L"Its files are marked as dealt with."
                       : L"It could not be marked either: the next run looks at its files again and keeps those "
                         L"written since.")});
}

// Removes what one journal names as unfinished, then the journal.
void Recover(const std::wstring& folder, const std::wstring& journalPath, const JournalNotes& notes,
             const FileFacts& facts) {
    // No sharing: a job that is still running holds its journal open.
    UniqueFileHandle journal(CreateFileW(journalPath.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!journal) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(journal.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        !OwnedByUsOrAdministrators(journal.Get()))
        return;
    const std::optional<JournalContent> content = ReadJournalText(ReadAll(journal.Get()));
    if (!content) return;  // someone else's file of that name
    journal.Reset();
    // The journal's own time, or its file's where the file system's clock
    // (a server's) is behind; a journal of an older program has only the latter.
    const uint64_t made = FileTimeTicks(info.ftCreationTime);
    const JournalTimes times{content->begun ? std::min(*content->begun, made) : made,
                             FileTimeTicks(info.ftLastWriteTime)};
    for (const UnfinishedFile& entry : content->unfinished) {
        if (!IsPlainRelativePath(entry.path) || !NoLinkOnTheWay(folder, entry.path)) continue;
        const std::wstring path = folder + entry.path;
        const std::optional<FoundFile> found = facts.Look(path);
        if (!found) continue;
        const LeftFile verdict = JudgeLeftFile(entry, *found, times);
        if (verdict == LeftFile::kHalfWritten)
            RemoveLeftFile(path, notes);
        else
            notes({L"Kept a file that a run which was killed was writing: ", path,
                   L" (" + LeftFileReason(verdict) + L")"});
    }
    // A file moved aside whose new copy never took its name: the old one is
    // kept where it went, and this run copies the file again.
    for (const MovedAside& aside : content->movedAside) {
        if (!IsPlainRelativePath(aside.path) || !IsPlainRelativePath(aside.keptAt)) continue;
        if (!facts.Look(folder + aside.path) && facts.Look(folder + aside.keptAt))
            notes({L"A run that was killed had moved the file aside before its new copy took its place: ",
                   folder + aside.path, L" (the old version is kept as " + aside.keptAt + L"; this run copies it again)"});
    }
    EndJournal(journalPath, *content, notes);
}

}  // namespace

LeftFile JudgeLeftFile(const UnfinishedFile& entry, const FoundFile& found, const JournalTimes& times) {
    if (entry.identity && *entry.identity != found.identity) return LeftFile::kAnotherFile;
    if (IsTemporaryCopyName(FileNameOf(entry.path))) return LeftFile::kHalfWritten;
    // Rewritten in place, a file keeps its identity and its creation time;
    // made again within seconds, it may get back the creation time of the
    // one deleted (file-system tunnelling). Only the last write tells.
    if (found.lastWriteTime > times.lastLine + kClockSlack) return LeftFile::kWrittenSince;
    // A half-written file was last written while the job ran; a whole copy
    // has its source's time, from before the job's snapshot.
    if (!entry.identity && found.lastWriteTime + kClockSlack < times.begun) return LeftFile::kOlderThanTheJob;
    return LeftFile::kHalfWritten;
}

std::wstring LeftFileReason(LeftFile verdict) {
    switch (verdict) {
        case LeftFile::kHalfWritten: return L"half written by that run";
        case LeftFile::kAnotherFile: return L"another file has its name now";
        case LeftFile::kWrittenSince: return L"it was written after that run ended";
        case LeftFile::kOlderThanTheJob: return L"it was last written before that run began";
    }
    return {};
}

const FileFacts& FileSystemFileFacts() {
    static const FileSystemFacts facts;
    return facts;
}

bool IsTrustedOwner(PSID owner) {
    for (WELL_KNOWN_SID_TYPE trusted : {WinBuiltinAdministratorsSid, WinLocalSystemSid}) {
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof sid;
        if (CreateWellKnownSid(trusted, nullptr, sid, &size) && EqualSid(owner, sid)) return true;
    }
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    UniqueKernelHandle token(raw);
    for (TOKEN_INFORMATION_CLASS kind : {TokenOwner, TokenUser}) {
        std::vector<BYTE> buffer(512);
        DWORD size = 0;
        if (!GetTokenInformation(token.Get(), kind, buffer.data(), static_cast<DWORD>(buffer.size()), &size))
            continue;
        // TOKEN_OWNER and TOKEN_USER both start with the SID's pointer.
        const PSID ours = kind == TokenOwner ? reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner
                                             : reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        if (EqualSid(owner, ours)) return true;
    }
    return false;
}

void RemoveWhatKilledJobsLeft(const std::wstring& targetFolder, const JournalNotes& notes, const FileFacts& facts) {
    Wow64RedirectionOff realSystemFolder;
    const std::wstring folder = WithTrailingBackslash(targetFolder);
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(FindFirstFileExW((folder + L"~vantorel-*.journal").c_str(), FindExInfoStandard, &data,
                                           FindExSearchNameMatch, nullptr, 0));
    if (!find) return;
    std::vector<std::wstring> journals;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsJournalName(data.cFileName))
            journals.push_back(data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
    find.Reset();
    const JournalNotes tell = notes ? notes : [](const JournalNote&) {};
    for (const std::wstring& name : journals) Recover(folder, folder + name, tell, facts);
}
