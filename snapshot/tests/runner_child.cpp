// A console program the runner tests start as their child. The first argument
// chooses what it writes:
//   lines            three lines on standard output
//   mixed            lines alternating between standard output and error
//   sleep <ms>       "started", sleeps (-1: for ever), then "finished"
//   zero             text with a zero byte in the middle
//   bulk <n> <chunk> n bytes of BulkPattern, written chunk bytes at a time
//   oem              the byte 0x81 ('u' with diaeresis in code page 437)
//   stdin            "before", reads standard input to its end, then "after"
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "snapshot/tests/bulk_pattern.h"

namespace {

void Write(DWORD stream, const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Out(const std::string& text) { Write(STD_OUTPUT_HANDLE, text); }
void Err(const std::string& text) { Write(STD_ERROR_HANDLE, text); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string mode = argv[1];
    if (mode == "lines") {
        Out("first line\r\nsecond line\r\nthird line\r\n");
    } else if (mode == "mixed") {
        Out("out 1\r\n");
        Err("err 1\r\n");
        Out("out 2\r\n");
        Err("err 2\r\n");
    } else if (mode == "sleep" && argc >= 3) {
        long ms = std::strtol(argv[2], nullptr, 10);
        Out("started\r\n");
        Sleep(ms < 0 ? INFINITE : static_cast<DWORD>(ms));
        Out("finished\r\n");
    } else if (mode == "zero") {
        Out(std::string("before\0after\r\n", 14));
    } else if (mode == "bulk" && argc >= 4) {
        size_t total = std::strtoul(argv[2], nullptr, 10);
        size_t chunk = std::strtoul(argv[3], nullptr, 10);
        std::string all = BulkPattern(total);
        for (size_t at = 0; at < total; at += chunk) Out(all.substr(at, chunk));
    } else if (mode == "oem") {
        Out("\x81\r\n");
    } else if (mode == "stdin") {
        Out("before\r\n");
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        }
        Out("after\r\n");
    } else {
        return 2;
    }
    return 0;
}
