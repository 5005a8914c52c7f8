#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "copy/journal_format.h"
#include "copy/write_journal.h"

// What the next job into a target does with the journals that killed jobs
// left there: it removes the files they left half written, and only those.
// A file is the killed job's when it is still the file that job made (the
// identity the journal noted) and nobody wrote to it since the kill (its
// last write against the journal's last line; with copies in flight that
// line is the moment of the kill, near enough). A temporary name is the
// job's by its name. In doubt a file stays, and the log says why.

// What is under such a file's name now.
struct FoundFile {
    FileIdentity identity;
    uint64_t lastWriteTime = 0;  // 100 ns since 1601, as the file system keeps it
};

// When the killed job began its journal and when it last wrote to it.
struct JournalTimes {
    uint64_t begun = 0;
    uint64_t lastLine = 0;
};

// What the next run makes of a file that a killed job named as unfinished.
enum class LeftFile {
    kHalfWritten,      // the file the job was writing, as it left it: it goes
    kAnotherFile,      // not the file the job made: made again under that name since
    kWrittenSince,     // written after the job was killed
    kOlderThanTheJob,  // last written before the job began, so not by it
};
LeftFile JudgeLeftFile(const UnfinishedFile& entry, const FoundFile& found, const JournalTimes& times);

// Why a file stays, for the log.
std::wstring LeftFileReason(LeftFile verdict);

// How the recovery sees the files a journal names (tests give their own
// times and identities).
class FileFacts {
public:
    virtual ~FileFacts() = default;
    // The plain file under this path, not following a link; none when there is none.
    virtual std::optional<FoundFile> Look(const std::wstring& path) const = 0;
};
const FileFacts& FileSystemFileFacts();

// Removes what killed jobs into targetFolder left half written, as their
// journals name it, and then those journals. A journal that a running job
// holds open, one made by another owner than an administrator or this
// user, or an entry that leaves the folder or passes a link, is left as it
// is. `notes` hears each file removed, each one kept with why, and each
// journal that could not be deleted.
void RemoveWhatKilledJobsLeft(const std::wstring& targetFolder, const JournalNotes& notes,
                              const FileFacts& facts = FileSystemFileFacts());

// Whether files owned by `owner` may tell this program what to remove:
// those of this user, the administrators and the system.
bool IsTrustedOwner(PSID owner);
