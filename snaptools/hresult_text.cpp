/*
 * Turns an HRESULT into a one-line ASCII description: the code as eight hex digits, then the name
 * and meaning that FindHresultName knows for it, else the system's English message text, else
 * "unknown error".
 */
#include "snaptools/hresult_text.h"

#include <cstdio>

#include "common/hresult_names.h"

namespace {

std::string SystemMessage(HRESULT code) {
    char buffer[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(code), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                  buffer, sizeof(buffer) - 1, nullptr);
    // Line breaks become spaces and every byte outside printable ASCII becomes '?', so the text
    // stays on one console line; trailing spaces and full stops are then trimmed.
    std::string text;
    for (DWORD i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (c == '\r' || c == '\n') c = ' ';
        text += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
    return text;
}

}  // namespace

std::string DescribeHresult(HRESULT code) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08lX", static_cast<unsigned long>(static_cast<ULONG>(code)));
    if (const HresultName* known = FindHresultName(code))
        return std::string(hex) + " " + known->name + " (" + known->meaning + ")";
    std::string meaning = SystemMessage(code);
    if (meaning.empty()) meaning = "unknown error";
    return std::string(hex) + " (" + meaning + ")";
}
