#include "snapshot/process_runner.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "common/text.h"
#include "win32/handles.h"
#include "win32/message_loop.h"

namespace {

constexpr DWORD kCycleMs = 100;

// Reads and discards count bytes that the pipe is known to hold, so none of
// the reads can block.
bool DropFromPipe(HANDLE pipe, DWORD count) {
    char scratch[4096];
    while (count > 0) {
        DWORD got = 0;
        if (!ReadFile(pipe, scratch, std::min<DWORD>(count, sizeof scratch), &got, nullptr) || got == 0)
            return false;
        count -= got;
    }
    return true;
}

// The system's text for a code, without its closing full stop and line break.
std::string SystemDescription(DWORD code) {
    char buffer[1024];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  code, 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty()) {
        unsigned char last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != '.') break;
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string ErrorText(const std::string& message, DWORD code) {
    return message + ": " + SystemDescription(code) + " (" + std::to_string(code) + ")";
}

bool RunCaptured(const std::wstring& commandLine, int32_t timeLimitMs, std::string* output, std::string* why) {
    return RunCapturedWith(commandLine, timeLimitMs, output, why, ProcessPendingMessages);
}

bool RunCapturedWith(const std::wstring& commandLine, int32_t timeLimitMs, std::string* output, std::string* why,
                     const std::function<void()>& processPendingMessages) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

    UniqueKernelHandle readEnd;
    UniqueKernelHandle writeEnd;
    if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inheritable, 0)) {
        *why = ErrorText("ERROR CREATING PIPE", GetLastError());
        return false;
    }

    try {
        std::vector<char> buffer(kCaptureLimit + 1);  // zero-filled; one byte for the final zero

        // The child reads its standard input from the NUL device: given the
        // pipe's read end, a child that reads input would swallow its own
        // output or wait on it until the limit runs out.
        UniqueFileHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inheritable, OPEN_EXISTING, 0, nullptr));

        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        startup.hStdInput = input.Valid() ? input.Get() : nullptr;
        startup.hStdOutput = writeEnd.Get();
        startup.hStdError = writeEnd.Get();

        // CreateProcessW may write into the command line.
        std::wstring writableCommandLine = commandLine;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, writableCommandLine.data(), &inheritable, &inheritable, TRUE,
                            NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &started)) {
            DWORD error = GetLastError();
            *why = ErrorText("ERROR CREATING PROCESS " + WideToAnsi(commandLine), error);
            return false;
        }
        // Closing these neither waits for nor ends the child: one that
        // outlives the limit goes on running.
        UniqueKernelHandle process(started.hProcess);
        UniqueKernelHandle thread(started.hThread);

        // Our own copy of the write end stays open, so the pipe never reports
        // its end: the child's end is seen by the wait alone, and every read
        // takes only what a peek has shown to be there.
        int32_t cycles = timeLimitMs / 100;
        size_t written = 0;
        DWORD waited;
        do {
            waited = WaitForSingleObject(process.Get(), kCycleMs);
            --cycles;
            processPendingMessages();

            DWORD room = static_cast<DWORD>(kCaptureLimit - written);
            DWORD peeked = 0;
            DWORD available = 0;
            if (!PeekNamedPipe(readEnd.Get(), buffer.data() + written, room, &peeked, &available, nullptr))
                break;
            if (peeked > 0) {
                DWORD got = 0;
                if (!ReadFile(readEnd.Get(), buffer.data() + written, peeked, &got, nullptr)) break;
                written += got;
            }
            // Output beyond the capture buffer is read and dropped: left in the
            // pipe, it would hold a chatty child back until the limit runs out.
            if (written == kCaptureLimit && available > peeked) {
                if (!DropFromPipe(readEnd.Get(), available - peeked)) break;
            }
        } while (waited == WAIT_TIMEOUT && cycles > 0);

        buffer[written] = '\0';
        OemToCharA(buffer.data(), buffer.data());
        output->assign(buffer.data());
        return true;
    } catch (const std::exception& error) {
        *why = std::string("ERROR ") + error.what();
        return false;
    }
}
