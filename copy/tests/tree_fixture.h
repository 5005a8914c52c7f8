#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "copy/copy_tree.h"
#include "testing/file_tree.h"

// A temporary folder with a source tree "src" and a target "dst"; the copy
// reads "src" through a device path standing for drive Z:.
class TreeFixture {
public:
    TreeFixture();
    ~TreeFixture();

    const std::wstring& Root() const { return root_; }         // \\?\...\vt-xxxx
    std::wstring Source(const std::wstring& relative = L"") const;  // on disk, long-path form
    std::wstring Target(const std::wstring& relative = L"") const;
    std::wstring DevicePath() const { return root_; }
    static constexpr const wchar_t* kShownSource = L"Z:\\src";   // the source as the user knows it
    std::wstring ShownTarget() const { return Target().substr(4); }

    // Files and folders below a folder: "a.txt" -> content, "sub\" -> "" for folders.
    static std::map<std::wstring, std::string> ReadTree(const std::wstring& folder);

private:
    std::wstring root_;
};

// Reparse data laid out as FSCTL_GET_REPARSE_POINT returns it. The print
// name is the substitute name without "\??\"; it comes first in the path
// buffer when printFirst (as the system lays out symbolic links).
constexpr uint32_t kMountPointTag = 0xA0000003;
constexpr uint32_t kSymlinkTag = 0xA000000C;
std::vector<uint8_t> ReparseBuffer(uint32_t tag, const std::wstring& substitute, uint32_t flags = 0,
                                   bool printFirst = false);
std::vector<uint8_t> MountPointData(const std::wstring& substitute);
std::vector<uint8_t> SymlinkData(const std::wstring& substitute, bool relative);

void MakeFolder(const std::wstring& path);
void WriteFileText(const std::wstring& path, const std::string& content, DWORD attributes = 0);
std::string ReadFileText(const std::wstring& path);
// A file's or folder's last-write time in 100 ns ticks, and setting it (the
// test fails where it cannot be set).
uint64_t LastWrite(const std::wstring& path);
void SetLastWrite(const std::wstring& path, uint64_t ticks);

// Answers the tree copy's questions from a script and keeps what they asked;
// a question beyond the script fails the test and answers Cancel. Hand it to
// the job (job.questions = &prompts).
class ScriptedPrompts : public CopyQuestions {
public:
    enum class Kind { Overwrite, OverwriteReadOnly, CopyError };
    struct Asked {
        Kind kind;
        std::wstring text;
    };

    explicit ScriptedPrompts(std::deque<Answer> answers = {}) : answers(std::move(answers)) {}
    Answer AskOverwrite(const std::wstring& question) override { return Ask(Kind::Overwrite, question); }
    Answer AskOverwriteReadOnly(const std::wstring& question) override {
        return Ask(Kind::OverwriteReadOnly, question);
    }
    Answer AskAfterCopyError(const std::wstring& question) override { return Ask(Kind::CopyError, question); }

    std::vector<Asked> shown;
    std::deque<Answer> answers;
    std::function<void()> onQuestion;  // called as each question comes

private:
    Answer Ask(Kind kind, const std::wstring& question);
};

// The real file system with a fixed listing order (by name), entries shown
// as reparse points by name, folders that are another folder in disguise,
// reparse data and volume names on demand, folders that cannot be listed,
// extra entries in the top folder, and a count of listings still open.
class ScriptedSource : public SourceFolders {
public:
    std::unique_ptr<FolderListing> List(const std::wstring& pattern, DWORD* error = nullptr) const override;
    std::optional<FileIdentity> Identify(const std::wstring& folder) const override;
    std::vector<uint8_t> ReparseData(const std::wstring& folder) const override;
    std::wstring VolumeName(const std::wstring& root) const override;

    std::set<std::wstring> junctionNames;
    std::map<std::wstring, std::wstring> sameFolderAs;  // folder path -> the folder it leads to
    std::map<std::wstring, std::vector<uint8_t>> reparseData;  // folder path -> its reparse data
    std::map<std::wstring, std::wstring> volumeNames;  // "Z:\" -> "\\?\Volume{...}\"
    std::set<std::wstring> unlistable;  // folder paths whose listings cannot start (access denied)
    std::set<std::wstring> brokenOff;   // folder paths whose listings end halfway (device not ready)
    std::vector<ListingEntry> extraTopEntries;
    std::wstring topFolder;  // where the extra entries appear, with a trailing backslash
    mutable int openListings = 0;
    mutable int listingsStarted = 0;
};

// The real file system, with chosen target folders shown as links or as
// folders that cannot be opened (by path), and the folders it was asked about.
class ScriptedTarget : public TargetFolders {
public:
    TargetFolderState Inspect(const std::wstring& folder) const override;

    std::set<std::wstring> links;
    std::map<std::wstring, DWORD> unopenable;  // folder path -> the error
    mutable std::vector<std::wstring> asked;
};

// Keeps what a copy job tells its progress listener, one line per call:
// "step: T", "closing: T", "file: PATH FILES/DIRS/BYTES size N",
// "copying: PATH FILES/DIRS/BYTES", "unchanged: PATH FILES/DIRS/BYTES",
// "catch up"; and the threads it came on.
// onEvent sees each line after it is kept and may throw EAbort, as the
// window does when the user cancels.
class RecordingProgress : public CopyProgress {
public:
    void Step(const std::wstring& text) override { Record(L"step: " + text); }
    void ClosingStep(const std::wstring& text) override { Record(L"closing: " + text); }
    void FileStarting(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name,
                      int64_t size) override {
        Record(L"file: " + folder + name + L" " + Counters(counters) + L" size " + std::to_wstring(size));
    }
    void FileCopying(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) override {
        Record(L"copying: " + folder + name + L" " + Counters(counters));
    }
    void FileUnchanged(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) override {
        Record(L"unchanged: " + folder + name + L" " + Counters(counters));
    }
    // Counted, not kept as lines: the deciding walk comes before each run
    // of update or mirror mode.
    void FileDeciding(const CopyCounters&, const std::wstring&, const std::wstring&) override { ++decided; }
    void Totals(const CopyTotals& told) override {
        totals = told;
        ++totalsTold;
    }
    void Waiting() override {
        ++waits;
        if (onWait) onWait();
    }
    void CatchUp() override { Record(L"catch up"); }

    static std::wstring Counters(const CopyCounters& c) {
        return std::to_wstring(c.files) + L"/" + std::to_wstring(c.dirs) + L"/" + std::to_wstring(c.bytes);
    }

    std::vector<std::wstring> events;
    std::set<DWORD> threads;
    std::function<void(const std::wstring&)> onEvent;
    // Waiting is not kept as a line (how often it comes depends on the
    // machine): counted, and seen by onWait, which may throw EAbort.
    int waits = 0;
    std::function<void()> onWait;
    int decided = 0;
    // The totals, kept apart from the events too.
    CopyTotals totals;
    int totalsTold = 0;

private:
    void Record(const std::wstring& line) {
        events.push_back(line);
        threads.insert(GetCurrentThreadId());
        if (onEvent) onEvent(line);
    }
};

// Puts the given values under FilesNotToBackup (copy/system_list.h) in the
// test prefix's HKEY_LOCAL_MACHINE for the life of the object, in place of
// what was there, and puts that back afterwards. Strings of a REG_MULTI_SZ
// value are its entries; other types take the first string (REG_DWORD: none).
class ScopedFilesNotToBackup {
public:
    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<std::wstring> strings;
    };
    // Without values and makeKey false: no key at all.
    explicit ScopedFilesNotToBackup(const std::vector<Value>& values, bool makeKey = true);
    ~ScopedFilesNotToBackup();
    ScopedFilesNotToBackup(const ScopedFilesNotToBackup&) = delete;
    ScopedFilesNotToBackup& operator=(const ScopedFilesNotToBackup&) = delete;

private:
    struct Saved {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };
    bool existed_ = false;
    std::vector<Saved> saved_;
};
