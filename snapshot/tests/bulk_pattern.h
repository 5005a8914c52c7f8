#pragma once
#include <string>

// Plain ASCII lines that number themselves, so a lost, doubled or shifted
// piece of a long output shows.
inline std::string BulkPattern(size_t size) {
    std::string text;
    text.reserve(size + 32);
    for (size_t line = 0; text.size() < size; ++line) {
        text += "line " + std::to_string(line) + " of the bulk output\r\n";
    }
    text.resize(size);
    return text;
}
