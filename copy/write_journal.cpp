#include "copy/write_journal.h"

#include <aclapi.h>

#include <atomic>
#include <cwchar>
#include <string_view>
#include <vector>

#include "common/path.h"
#include "common/text.h"
#include "win32/fs_redirection.h"

namespace {

constexpr wchar_t kJournalPrefix[] = L"~vantorel-";  // then 8 hex digits
constexpr wchar_t kJournalSuffix[] = L".journal";
constexpr char kFirstLine[] = "vantorel write journal 1\n";
// A file made later than the journal's last line was made by someone else.
constexpr ULONGLONG kClockSlack = 2 * 10000000ull;  // 2 s in 100 ns

bool IsHexDigit(wchar_t c) {
    c = AsciiUpper(c);
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F');
}

ULONGLONG Ticks(const FILETIME& time) { return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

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

bool IsJournalText(const std::string& text) { return text.compare(0, sizeof kFirstLine - 1, kFirstLine) == 0; }

// The files a journal names that were begun and never ended, in order.
std::vector<std::wstring> UnfinishedFiles(const std::string& text) {
    std::vector<std::wstring> open;
    size_t start = sizeof kFirstLine - 1;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // a line the kill cut short was never begun
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() < 2) continue;
        const std::wstring path = Utf8ToWide(std::string_view(line).substr(1));
        if (line[0] == '+') {
            open.push_back(path);
        } else if (line[0] == '-') {
            for (auto it = open.begin(); it != open.end(); ++it)
                if (*it == path) {
                    open.erase(it);
                    break;
                }
        }
    }
    return open;
}

// Removes what one journal names as unfinished, then the journal.
void Recover(const std::wstring& folder, const std::wstring& journalPath,
             const std::function<void(const std::wstring&)>& removed) {
    // No sharing: a job that is still running holds its journal open.
    UniqueFileHandle journal(CreateFileW(journalPath.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!journal) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(journal.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        !OwnedByUsOrAdministrators(journal.Get()))
        return;
    const std::string text = ReadAll(journal.Get());
    if (!IsJournalText(text)) return;  // someone else's file of that name
    const std::vector<std::wstring> unfinished = UnfinishedFiles(text);
    const ULONGLONG lastLine = Ticks(info.ftLastWriteTime);
    journal.Reset();
    for (const std::wstring& relative : unfinished) {
        if (!IsPlainRelativePath(relative) || !NoLinkOnTheWay(folder, relative)) continue;
        const std::wstring path = folder + relative;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) continue;
        if (Ticks(data.ftCreationTime) > lastLine + kClockSlack) continue;  // made since, by someone else
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileW(path.c_str())) {
            if (removed) removed(path);
        } else {
            SetFileAttributesW(path.c_str(), data.dwFileAttributes);
        }
    }
    SetFileAttributesW(journalPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(journalPath.c_str());
}

}  // namespace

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

bool IsJournalName(const std::wstring& name) {
    const size_t prefix = ARRAYSIZE(kJournalPrefix) - 1, suffix = ARRAYSIZE(kJournalSuffix) - 1;
    if (name.size() != prefix + 8 + suffix || !StartsWithAsciiNoCase(name, kJournalPrefix)) return false;
    for (size_t i = prefix; i < prefix + 8; ++i)
        if (!IsHexDigit(name[i])) return false;
    return StartsWithAsciiNoCase(std::wstring_view(name).substr(prefix + 8), kJournalSuffix);
}

WriteJournal::WriteJournal(std::wstring targetFolder) : folder_(WithTrailingBackslash(targetFolder)) {}

WriteJournal::~WriteJournal() {
    if (!file_) return;
    Wow64RedirectionOff realSystemFolder;
    file_.Reset();
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path_.c_str());
}

void WriteJournal::Begin(const std::wstring& path) { Note('+', path); }

void WriteJournal::End(const std::wstring& path) { Note('-', path); }

void WriteJournal::Note(char mark, const std::wstring& path) {
    if (path.compare(0, folder_.size(), folder_) != 0) return;
    const std::string line = mark + WideToUtf8(std::wstring_view(path).substr(folder_.size())) + '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_ && !failed_) {
        static std::atomic<unsigned> serial{GetTickCount() ^ (GetCurrentProcessId() << 16)};
        for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
            wchar_t name[32];
            swprintf(name, ARRAYSIZE(name), L"%ls%08X%ls", kJournalPrefix, serial++, kJournalSuffix);
            path_ = folder_ + name;
            // Others may read it; nobody may write or remove it while the job runs.
            file_.Reset(CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr));
            if (!file_ && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
        DWORD written = 0;
        if (!file_ || !WriteFile(file_.Get(), kFirstLine, sizeof kFirstLine - 1, &written, nullptr)) {
            // Without a journal the copy goes on as it did before there was one.
            failed_ = true;
            file_.Reset();
            return;
        }
    }
    if (!file_) return;
    DWORD written = 0;
    // One write per line: the system appends it whole.
    WriteFile(file_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void RemoveWhatKilledJobsLeft(const std::wstring& targetFolder,
                              const std::function<void(const std::wstring& path)>& removed) {
    Wow64RedirectionOff realSystemFolder;
    const std::wstring folder = WithTrailingBackslash(targetFolder);
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(FindFirstFileExW((folder + kJournalPrefix + L"*" + kJournalSuffix).c_str(),
                                           FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find) return;
    std::vector<std::wstring> journals;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsJournalName(data.cFileName))
            journals.push_back(data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
    find.Reset();
    for (const std::wstring& name : journals) Recover(folder, folder + name, removed);
}
