#include "copy/write_journal.h"

#include <process.h>

#include <atomic>

#include "common/path.h"
#include "common/text.h"
#include "copy/source_folders.h"
#include "win32/fs_redirection.h"

namespace {
// How often the journal notes that files are still being written: well
// within the 2 s the next run allows between the journal's last write and
// a file's.
constexpr DWORD kStillWritingEveryMs = 500;

uint64_t Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return FileTimeTicks(now);
}
}  // namespace

WriteJournal::WriteJournal(std::wstring targetFolder, JournalNotes notes)
    : folder_(WithTrailingBackslash(std::move(targetFolder))), notes_(std::move(notes)) {}

WriteJournal::~WriteJournal() {
    if (ticker_) {
        SetEvent(stopTicker_.Get());
        WaitForSingleObject(ticker_.Get(), INFINITE);
    }
    try {
        if (file_) {
            file_.Reset();
            DWORD error = 0;
            {
                Wow64RedirectionOff realSystemFolder;
                SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (!DeleteFileW(path_.c_str())) {
                    error = GetLastError();
                    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_HIDDEN);
                }
            }
            if (error != 0) {
                // Every file it names has ended: the next run finds nothing to remove.
                if (notes_)
                    notes_({L"The journal of this run could not be deleted: ", path_,
                            L" (error code " + ErrorCodeText(error) + L"). It names no file left unfinished."});
            }
        } else if (failure_ != 0 && notes_) {
            notes_({L"No journal of the files being written could be made in: ", folder_,
                    L" (error code " + ErrorCodeText(failure_) +
                        L"). Had this run been killed, the next one could not have told a file it left half "
                        L"written there."});
        }
    } catch (...) {
        // A journal that cannot be ended or told about changes nothing of the copy.
    }
}

bool WriteJournal::IsBelow(const std::wstring& path) const {
    return path.size() > folder_.size() && path.compare(0, folder_.size(), folder_) == 0;
}

void WriteJournal::Begin(const std::wstring& path) {
    if (!IsBelow(path)) return;
    const std::string line = BeginLine(Relative(path));
    SectionLock lock(section_);
    Note(line);
    ++writing_;
    if (!ticker_ && file_) StartTicker();
}

void WriteJournal::Made(const std::wstring& path, HANDLE file) noexcept {
    try {
        if (!IsBelow(path)) return;
        const std::optional<FileIdentity> identity = IdentityOf(file);
        if (!identity) return;
        const std::string line = MadeLine(Relative(path), *identity);
        SectionLock lock(section_);
        Note(line);
    } catch (...) {
        // Without the identity the next run goes by the file's times alone.
    }
}

void WriteJournal::End(const std::wstring& path) {
    if (!IsBelow(path)) return;
    const std::string line = EndLine(Relative(path));
    SectionLock lock(section_);
    Note(line);
    if (writing_ > 0) --writing_;
}

void WriteJournal::Aside(const std::wstring& path, const std::wstring& keepAt) {
    if (!IsBelow(path) || !IsBelow(keepAt)) return;
    const std::string line = AsideLine(Relative(path), Relative(keepAt));
    SectionLock lock(section_);
    Note(line);
    ++writing_;  // until its End: the name is in flux meanwhile
    if (!ticker_ && file_) StartTicker();
}

void WriteJournal::StartTicker() {
    stopTicker_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopTicker_) return;
    // Without the thread the journal works as before it had one: a kill
    // long after the last line may then leave a small file to the next run.
    ticker_.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TickerMain, this, 0, nullptr)));
}

unsigned __stdcall WriteJournal::TickerMain(void* self) {
    static_cast<WriteJournal*>(self)->Tick();
    return 0;
}

void WriteJournal::Tick() {
    while (WaitForSingleObject(stopTicker_.Get(), kStillWritingEveryMs) == WAIT_TIMEOUT) {
        try {
            SectionLock lock(section_);
            if (writing_ > 0 && file_) Note(StillWritingLine(Now()));
        } catch (...) {
            // Nothing unwinds out of the thread; the next tick tries again.
        }
    }
}

bool WriteJournal::Create() {
    static std::atomic<unsigned> serial{GetTickCount() ^ (GetCurrentProcessId() << 16)};
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        path_ = folder_ + JournalName(serial++);
        // Others may read it; nobody may write or remove it while the job runs.
        file_.Reset(CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN, nullptr));
        error = file_ ? 0 : GetLastError();
        if (!file_ && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    const std::string head = JournalHead(Now());
    DWORD written = 0;
    if (file_ && !WriteFile(file_.Get(), head.data(), static_cast<DWORD>(head.size()), &written, nullptr)) {
        error = GetLastError();
        file_.Reset();
        SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path_.c_str());
    }
    // Without a journal the copy goes on as it did before there was one.
    if (!file_) failure_ = error != 0 ? error : ERROR_WRITE_FAULT;
    return static_cast<bool>(file_);
}

void WriteJournal::Note(const std::string& line) {
    if (!file_ && (failure_ != 0 || !Create())) return;
    DWORD written = 0;
    // One write per line: the system appends it whole.
    WriteFile(file_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
