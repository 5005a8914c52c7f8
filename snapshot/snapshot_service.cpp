#include "snapshot/snapshot_service.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

#include "common/hresult_names.h"
#include "common/progress_text.h"
#include "common/text.h"
#include "snapshot/edition.h"
#include "snapshot/held_snapshot.h"
#include "snapshot/library_thread.h"
#include "snapshot/process_runner.h"
#include "win32/program_file.h"

namespace {

constexpr int kToolTimeLimitMs = 300000;
constexpr DWORD kLibraryWaitSeconds = 120;  // the library's own default per request
constexpr DWORD kLibraryRequests = 4;
constexpr DWORD kLibraryMarginSeconds = 10;
constexpr char kSnapshotExport[] = "?snapshot@@YGHPAG0HPAH@Z";
constexpr char kSnapshotFreeExport[] = "?snapshot_free@@YGHXZ";
constexpr wchar_t kDeleteTool[] = L"snaphelp64.exe";

using SnapshotFunction = int(__stdcall*)(wchar_t* volume, wchar_t* buffer, int length, int* extra);
using SnapshotFreeFunction = int(__stdcall*)();

// Never destroyed: the thread ends with the process if a copy is still held then.
LibraryThread& LibraryCalls() {
    static LibraryThread* thread = new LibraryThread;
    return *thread;
}

DWORD& LibraryTimeLimitOverride() {
    static DWORD limit = 0;
    return limit;
}

std::wstring& ComponentFolderOverride() {
    static std::wstring folder;
    return folder;
}

std::wstring ProgramFolder() {
    const std::wstring path = ProgramFilePath();
    return path.substr(0, path.find_last_of(L"\\:") + 1);
}

std::wstring SystemFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    std::wstring folder(buffer, length < MAX_PATH ? length : 0);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

// *tool: the tool serves this system (a 32-bit program on 64-bit Windows 6
// and later), else the library.
bool UseToolBackEnd(bool* tool, std::string* why) {
    *tool = false;
    if (!CurrentEdition().IsNT6OrLater()) return true;
    return CurrentEdition().IsWow64(tool, why);
}

// The folder the 64-bit tool is looked for and started from. The tool back
// end serves a 32-bit program under WoW64, which sees the system folder
// redirected to the 32-bit one (SysWOW64): components installed below the
// system folder are reached through its alias "Sysnative", which names the
// real folder to such a process from Vista on (where the tool is used).
std::wstring ToolFolder() {
    const std::wstring folder = SnapshotComponentFolder();
    constexpr bool kRedirected = sizeof(void*) == 4;  // a 64-bit build sees the real folder
    const std::wstring system = SystemFolder();
    if (!kRedirected || system.size() < 2 || !StartsWithAsciiNoCase(folder, system)) return folder;
    const std::wstring windows = system.substr(0, system.find_last_of(L'\\', system.size() - 2) + 1);
    return windows + L"Sysnative\\" + folder.substr(system.size());
}

bool CreationToolName(std::wstring* name, std::string* why) {
    *name = L"snaphelp64.exe";
    if (!CurrentEdition().IsNT61OrLater()) return true;
    bool server = false;
    if (!CurrentEdition().IsServerProduct(&server, why)) return false;
    *name = server ? L"snaphelp642008r2.exe" : L"snaphelp642008.exe";
    return true;
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The tool runs elevated with us: its path is quoted so that a folder name
// with blanks cannot make the system start another program in its place.
std::wstring ToolCommandLine(const std::wstring& toolPath, const std::wstring& arguments) {
    return L"\"" + toolPath + L"\" " + arguments;
}

// Position where a report token starting at `from` ends: the first blank,
// carriage return or line feed outside double quotes; npos at the end.
size_t TokenEnd(const std::string& text, size_t from) {
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ' ' || c == '\r' || c == '\n'))
            return i;
    }
    return std::string::npos;
}

// What one `snapshot` call hands the library and gets back. Shared with the
// call, which may go on after the program stopped waiting for it.
struct LibraryRequest {
    std::wstring volume;
    wchar_t buffer[201] = {};
    int extra = 0;
};

bool CreateWithLibrary(const std::wstring& volume, const std::function<bool()>& keepWaiting, ShadowCopy* made,
                       std::string* why) {
    FARPROC snapshotAddress = nullptr;
    FARPROC snapshotFreeAddress = nullptr;
    if (!BindLibraryFunction(kSnapshotExport, &snapshotAddress, why) ||
        !BindLibraryFunction(kSnapshotFreeExport, &snapshotFreeAddress, why))
        return false;
    auto snapshot = reinterpret_cast<SnapshotFunction>(snapshotAddress);
    auto snapshotFree = reinterpret_cast<SnapshotFreeFunction>(snapshotFreeAddress);
    auto request = std::make_shared<LibraryRequest>();
    request->volume = volume;
    // The service may take tens of seconds: the window answers meanwhile.
    int code = 0;
    if (!LibraryCalls().Run(
            [request, snapshot] { return snapshot(request->volume.data(), request->buffer, 200, &request->extra); },
            LibraryCallTimeLimitMs(), &code, why, keepWaiting)) {
        // Not answered, or broken off: it may hold or still make a copy,
        // which the caller releases, after it.
        made->mayHoldCopy = true;
        return false;
    }
    if (code != 0) {
        LibraryCalls().End();  // the library holds nothing
        *why = "ERROR " + FormatHex(code, 8);
        return false;
    }
    if (request->buffer[0] == L'\0') {
        // Success without a device path cannot be copied from: let go of
        // whatever the library holds before reporting the failure, which is
        // the missing name, whatever the letting go says.
        int freed = 0;
        std::string unheard;
        LibraryCalls().Run(snapshotFree, LibraryCallTimeLimitMs(), &freed, &unheard, keepWaiting);
        LibraryCalls().End();
        *why = "ERROR no shadow copy device name";
        return false;
    }
    made->devicePath.assign(request->buffer, wcsnlen(request->buffer, 201));
    return true;
}

bool CreateWithTool(const std::wstring& volume, ShadowCopy* made, std::string* why) {
    std::wstring toolName;
    if (!CreationToolName(&toolName, why)) return false;
    const std::wstring toolPath = ToolFolder() + toolName;
    if (!FileExists(toolPath)) {
        *why = "ERROR " + WideToAnsi(toolPath) + " not found";
        return false;
    }
    std::string output;
    std::string notStarted;
    if (!RunCaptured(ToolCommandLine(toolPath, L"-p " + volume), kToolTimeLimitMs, &output, &notStarted)) {
        *why = "ERROR: '" + WideToAnsi(toolPath) + "' failed to start. " + notStarted;
        return false;
    }
    std::string devicePath;
    if (!ParseSnapshotReport(output, devicePath, made->snapshotId)) {
        *why = "Could not retrieve name or ID from.\r\n" + output;
        return false;
    }
    made->devicePath = AnsiToWide(devicePath);
    return true;
}

bool ReleaseWithLibrary(const std::function<bool()>& keepWaiting, std::string* why) {
    FARPROC snapshotFree = nullptr;
    if (!BindLibraryFunction(kSnapshotFreeExport, &snapshotFree, why)) return false;
    // On the thread that made the copy, which ends with it.
    int code = 0;
    const bool answered = LibraryCalls().Run(reinterpret_cast<SnapshotFreeFunction>(snapshotFree),
                                             LibraryCallTimeLimitMs(), &code, why, keepWaiting);
    LibraryCalls().End();
    if (!answered) return false;
    if (code == 0) return true;
    *why = LibraryReleaseMessage(code);
    return false;
}

bool ReleaseWithTool(const std::string& snapshotId, std::string* why) {
    if (snapshotId.empty()) {
        *why = "No snapshot ID";
        return false;
    }
    const std::wstring toolPath = ToolFolder() + kDeleteTool;
    if (!FileExists(toolPath)) {
        *why = "ERROR " + WideToAnsi(toolPath) + " not found";
        return false;
    }
    std::string output;
    if (!RunCaptured(ToolCommandLine(toolPath, L"-ds=" + AnsiToWide(snapshotId)), kToolTimeLimitMs, &output, why))
        return false;
    if (output.find("Deleting shadow copy " + snapshotId) != std::string::npos) return true;
    *why = output;
    return false;
}

// Releases a copy CreateShadow made and cannot use; *creation tells when it
// is left behind.
void ReleaseUnused(HeldSnapshot& shadow, ShadowCreation* creation, const std::function<bool()>& keepWaiting = {}) {
    creation->leftBehind = !shadow.Release(&creation->releaseWhy, keepWaiting);
}

// Asks for the size of the drive's root with the system's critical-error
// boxes switched off, so a drive without a medium answers quietly.
bool DriveIsReady(wchar_t letter) {
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    ULARGE_INTEGER freeBytes, totalBytes;
    BOOL ready = GetDiskFreeSpaceExW(root, &freeBytes, &totalBytes, nullptr);
    SetErrorMode(previous);
    return ready != FALSE;
}

}  // namespace

std::wstring SnapshotComponentFolder() {
    return ComponentFolderOverride().empty() ? ProgramFolder() : ComponentFolderOverride();
}

void SetSnapshotComponentFolder(const std::wstring& folder) {
    ComponentFolderOverride() = folder;
    if (!folder.empty() && folder.back() != L'\\') ComponentFolderOverride() += L'\\';
}

std::string LibraryReleaseMessage(int code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(code)));
    std::string message = std::string("UNKNOWN ERROR ") + hex;
    if (const HresultName* known = FindHresultName(static_cast<HRESULT>(code))) message += std::string(" ") + known->name;
    return message;
}

DWORD LibraryCallTimeLimitMs() {
    if (LibraryTimeLimitOverride()) return LibraryTimeLimitOverride();
    // The library waits at most this long for each of its requests to the
    // service (its own limit, SNAPHELP_WAIT_SECONDS), and a creation makes
    // four of them; the margin covers the calls in between.
    DWORD seconds = kLibraryWaitSeconds;
    wchar_t text[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"SNAPHELP_WAIT_SECONDS", text, 16);
    if (length > 0 && length < 16) {
        const unsigned long value = wcstoul(text, nullptr, 10);
        if (value >= 1 && value <= 3600) seconds = value;
    }
    return (kLibraryRequests * seconds + kLibraryMarginSeconds) * 1000;
}

void SetLibraryCallTimeLimit(DWORD milliseconds) { LibraryTimeLimitOverride() = milliseconds; }

std::wstring CreationFailureWarning(const std::string& why) {
    return AnsiToWide("Could not initialize Windows Volume Shadow Service (VSS).\rCode: " + why +
                      ".\r" "Make sure VSSVC.EXE is running in your task manager.\r"
                      "Click Help for more information.");
}

std::string SnapshotLibraryName() {
    if (CurrentEdition().IsNT52()) return "snaphelpserv";
    if (CurrentEdition().IsNT6OrLater()) return "snaphelpvista";
    return "snaphelpxp";
}

bool BindLibraryFunction(const char* decoratedName, FARPROC* function, std::string* why) {
    const std::string baseName = SnapshotLibraryName();
    HMODULE library = GetModuleHandleA(baseName.c_str());
    if (!library) {
        // Only folders that only administrators can write: the program's own
        // folder by full path, then the system folder. The bare name would
        // also search the current folder.
        for (const std::wstring& folder : {SnapshotComponentFolder(), SystemFolder()}) {
            if (folder.empty()) continue;
            // The name has no extension: the loader adds ".dll".
            library = LoadLibraryW((folder + AnsiToWide(baseName)).c_str());
            if (library) break;  // stays loaded for the life of the process
        }
    }
    if (!library) {
        *why = "Library not found: '" + baseName + "'";
        return false;
    }
    *function = GetProcAddress(library, decoratedName);
    if (!*function) {
        *why = "Function not found: '" + baseName + "." + decoratedName + "'";
        return false;
    }
    return true;
}

bool ParseSnapshotReport(const std::string& report, std::string& devicePath, std::string& snapshotId) {
    devicePath.clear();
    snapshotId.clear();
    size_t mark = report.rfind("* SNAPSHOT ID");
    if (mark == std::string::npos) return false;
    size_t idStart = report.find('{', mark);
    if (idStart == std::string::npos) return false;
    size_t idEnd = TokenEnd(report, idStart);
    snapshotId = report.substr(idStart, idEnd == std::string::npos ? std::string::npos : idEnd - idStart);
    if (idEnd == std::string::npos) return false;
    size_t nameMark = report.find("Shadow copy device name: \\\\?\\", idEnd + 1);
    if (nameMark == std::string::npos) return false;
    size_t pathStart = report.find("\\\\?\\GLOBALROOT", nameMark);
    if (pathStart == std::string::npos) return false;
    size_t pathEnd = TokenEnd(report, pathStart);
    devicePath = report.substr(pathStart, pathEnd == std::string::npos ? std::string::npos : pathEnd - pathStart);
    return true;
}

bool SnapshotCreate(const std::wstring& volume, ShadowCopy* made, std::string* why,
                    const std::function<bool()>& keepWaiting) {
    *made = {};
    bool tool = false;
    if (!UseToolBackEnd(&tool, why)) return false;
    return tool ? CreateWithTool(volume, made, why) : CreateWithLibrary(volume, keepWaiting, made, why);
}

bool SnapshotRelease(const std::string& snapshotId, std::string* why, const std::function<bool()>& keepWaiting) {
    bool tool = false;
    if (!UseToolBackEnd(&tool, why)) return false;
    return tool ? ReleaseWithTool(snapshotId, why) : ReleaseWithLibrary(keepWaiting, why);
}

void CreateShadow(const std::wstring& sourcePath, const SnapshotSteps& status, HeldSnapshot& shadow,
                  ShadowCreation* creation, const SnapshotWaiting& waiting) {
    *creation = {};
    if (sourcePath.size() < 2) return;
    const wchar_t letter = AsciiUpper(sourcePath[0]);
    if (letter < L'A' || letter > L'Z') return;
    if (!DriveIsReady(letter)) return;

    const std::wstring volume = sourcePath.substr(0, 2);
    if (status) status(L"Trying to create a shadow for: " + volume);
    // The first abort from `waiting` ends every wait of this creation; it
    // goes on once the release is asked for.
    std::exception_ptr stopped;
    const auto keepWaiting = [&waiting, &stopped] {
        if (stopped) return false;
        try {
            if (waiting) waiting();
            return true;
        } catch (...) {
            stopped = std::current_exception();
            return false;
        }
    };
    ShadowCopy made;
    creation->failed = !SnapshotCreate(volume, &made, &creation->why, keepWaiting);
    shadow.Take(made);
    if (stopped) {
        if (shadow.Held()) ReleaseUnused(shadow, creation, keepWaiting);  // queued behind the late call, not waited for
        std::rethrow_exception(stopped);
    }
    if (!creation->failed) {
        if (status) {
            try {
                status(L"Created shadow: " + shadow.DevicePath());
            } catch (...) {
                // Cancelled at this report: the copy goes again before the
                // abort goes on.
                ReleaseUnused(shadow, creation);
                throw;
            }
        }
        return;
    }
    // The tool made a copy but its report lacks the device name, or the
    // library did not answer and may still make one: delete it again.
    if (shadow.Held()) ReleaseUnused(shadow, creation);
}
