#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "copy/journal_format.h"
#include "win32/critical_section.h"
#include "win32/handles.h"

// The files a copy job is writing into its target, noted while the job runs
// in a small hidden file of the target folder (copy/journal_format.h): the
// time the job began it, a line before each file is written under its real
// or its temporary name, the file's identity once the system has made it,
// and a line when it is whole there (or gone); while any file is being
// written, a line every half second that it still is (a thread of the
// journal's own: a copy may take minutes, and under some systems the copy
// tells nothing while it runs). A job that ends deletes its
// journal; one that is killed leaves it, and with it the names of the files
// it left half written, for the next job into that target
// (copy/journal_recovery.h).

// A line for the job's log about a file or a journal: the text, the path
// (which the log shows as the user knows the target) and what follows it.
struct JournalNote {
    std::wstring text;
    std::wstring path;
    std::wstring after;
};
using JournalNotes = std::function<void(const JournalNote&)>;

class WriteJournal {
public:
    // The journal of a job that writes below targetFolder ("\\?\D:\Backup").
    // Nothing is written until the first Begin. `notes` hears, once the
    // journal is gone, that none could be made there or that it could not
    // be deleted: on the thread that ends the journal, never on a copy's.
    explicit WriteJournal(std::wstring targetFolder, JournalNotes notes = {});
    ~WriteJournal();  // the job is over: its journal goes
    WriteJournal(const WriteJournal&) = delete;
    WriteJournal& operator=(const WriteJournal&) = delete;

    // A file below the target folder is about to be written under this name.
    void Begin(const std::wstring& path);
    // The system has made it and holds it open as `file`: which file it is,
    // so that the next run can tell it from one made under its name later.
    // Runs inside the system's copy, and so never throws.
    void Made(const std::wstring& path, HANDLE file) noexcept;
    // It is whole under this name, or gone from it. For a file moved aside:
    // its new copy has its name, or the old file is back.
    void End(const std::wstring& path);
    // A file about to be replaced is moved aside to keepAt, where it is kept.
    void Aside(const std::wstring& path, const std::wstring& keepAt);

private:
    static unsigned __stdcall TickerMain(void* self);
    void Tick();
    void StartTicker();  // with the lock held
    void Note(const std::string& line);  // with the lock held
    bool Create();
    bool IsBelow(const std::wstring& path) const;
    std::wstring Relative(const std::wstring& path) const { return path.substr(folder_.size()); }

    const std::wstring folder_;  // with a trailing backslash
    const JournalNotes notes_;
    CriticalSection section_;    // copy threads note their files in turn
    UniqueFileHandle file_;
    std::wstring path_;
    DWORD failure_ = 0;          // why no journal could be made: the copy goes on without one
    int writing_ = 0;            // files begun and not yet ended
    UniqueKernelHandle stopTicker_;  // manual-reset: the journal ends
    UniqueKernelHandle ticker_;      // the thread that notes files are still being written
};
