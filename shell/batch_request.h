#pragma once
#include <optional>
#include <string>
#include <vector>

#include "copy/copy_options.h"

class TRunParameter;

// One batch run as its command line asks for it, read once: what the window
// shows and what the copy job is given.
struct BatchRequest {
    std::wstring sourceFolder;  // parameter 1 up to and including its last "\" or ":"
    std::wstring mask;          // the rest of parameter 1; "*.*" when nothing follows the folder
    std::wstring targetFolder;  // parameter 2, unchanged
    bool subfolders = false;    // /s
    bool parseJunctions = false;     // /j
    bool ignoreErrors = false;       // /i
    bool overwrite = false;          // /y
    bool overwriteReadOnly = false;  // /r
    bool update = false;             // /u
    bool verify = false;             // /v: each copy read back and compared
    bool permissions = false;        // /p: owners, permissions and audit entries as the source's
    bool leaveOutSystemList = false;         // /b: the system's list of what backups skip
    std::vector<std::wstring> leaveOutNames;  // /x: file and folder names with wildcards
    int copyThreads = 0;                      // /t; 0: chosen for the target
    bool mirror = false;                      // /m, which implies /u
    int mirrorKeepDays = kDefaultKeepDays;    // /m:N
    bool mirrorConfirmed = false;             // /f: past the mirror's removal guard
    int retries = kDefaultRetries;            // /w: of a copy that fails for a moment; 0: none
    std::optional<std::wstring> logPath;      // /l, taken whole; empty when it names no file
    bool quiet = false;                       // /q, wherever it stands: no box waits for a person
    // Why nothing may run: the message that names what is wrong.
    std::optional<std::wstring> refusal;
};

// Reads the parameters (parameter 0 is the program) and their switches (the
// parser over the parameters after the source and the target). Opens and
// shows nothing: a log that cannot be written is found by whoever opens it.
BatchRequest ReadBatchRequest(const std::vector<std::wstring>& parameters, const TRunParameter& switches);

// Batch runs for scripts: /q wherever it stands, also in a path's place, so
// that no box waits even when the command line itself is unusable. Only
// parameters that start with "/" count, but for /l and /x, whose values are
// taken whole; the switch is read by the usual rules (/q- is off).
bool QuietRequested(const std::vector<std::wstring>& parameters);

// The number of copies in flight that /t asks for ("/t:4", "/t4", "/t=1",
// "/t 4"; 1: one at a time); 0 when the switch is absent: the program then
// chooses. None when its value is not a number from 1 to 64.
std::optional<int> CopyThreadsSwitch(const TRunParameter& switches);
// The days a mirror run keeps what it removed ("/m", "/m:7", "/m=0", "/m 7";
// 30 without a value); 0 when the switch is absent or "/m-". None when its
// value is not a number from 0 to 3650.
std::optional<int> MirrorKeepDaysSwitch(const TRunParameter& switches);
// The value of /m as the user wrote it, less a ":" or "=" and blanks around.
std::wstring MirrorText(const TRunParameter& switches);

// The value of /t as the user wrote it, less a ":" or "=" and blanks around.
std::wstring CopyThreadsText(const TRunParameter& switches);

// The retries that /w asks for ("/w:2", "/w2", "/w=0", "/w 2"; 0: none);
// the default when the switch is absent. None when its value is not a
// number from 0 to kMostRetries.
std::optional<int> RetriesSwitch(const TRunParameter& switches);
// The value of /w as the user wrote it, less a ":" or "=" and blanks around.
std::wstring RetriesText(const TRunParameter& switches);
