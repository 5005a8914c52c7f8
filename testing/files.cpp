/*
 * Reads and writes whole files, splits text into lines and lists the export names of a PE image.
 * ReadPeExports loads the file through ReadWholeFile and reads every header field with ReadAt,
 * which copies a value only when it lies wholly inside the bytes. A local lambda maps relative
 * virtual addresses to file offsets through the section table.
 */
#include "testing/files.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "win32/handles.h"

bool ReadWholeFile(const std::wstring& path, std::string* content) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    content->clear();
    char buffer[8192];
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) content->append(buffer, read);
    return true;
}

bool WriteWholeFile(const std::wstring& path, const std::string& content) {
    UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
           written == content.size();
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Drops one carriage return so CRLF and LF text split alike. "a\r\nb\n" gives "a" and "b",
        // with no empty line after the final line feed, while "a\n\nb" keeps the empty middle
        // line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> ReadLines(const std::wstring& path) {
    std::string text;
    // A file that cannot be read leaves text empty and so yields no lines.
    ReadWholeFile(path, &text);
    return SplitLines(text);
}

namespace {

template <typename T>
bool ReadAt(const std::string& bytes, size_t offset, T* value) {
    // The first test keeps the subtraction from wrapping. With 10 bytes, offset 8 and a 4-byte T,
    // 2 < 4 and the read is refused.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(value, bytes.data() + offset, sizeof(T));
    return true;
}

}  // namespace

bool ReadPeExports(const std::wstring& path, PeExports* exports, std::string* error) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return *error = "cannot read the file", false;
    IMAGE_DOS_HEADER dos;
    if (!ReadAt(bytes, 0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return *error = "no DOS header", false;
    DWORD signature = 0;
    IMAGE_FILE_HEADER header;
    // The file header follows the 4-byte signature found at e_lfanew.
    size_t headerAt = static_cast<size_t>(dos.e_lfanew) + sizeof(DWORD);
    if (!ReadAt(bytes, dos.e_lfanew, &signature) || signature != IMAGE_NT_SIGNATURE || !ReadAt(bytes, headerAt, &header))
        return *error = "no PE header", false;
    exports->machine = header.Machine;
    size_t optionalAt = headerAt + sizeof(IMAGE_FILE_HEADER);
    WORD magic = 0;
    if (!ReadAt(bytes, optionalAt, &magic)) return *error = "no optional header", false;
    IMAGE_DATA_DIRECTORY exportDirectory;
    size_t directoryAt;
    // The magic picks the 32-bit or 64-bit layout, whose data directories sit at different
    // offsets.
    if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        directoryAt = optionalAt + offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
    else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        directoryAt = optionalAt + offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory);
    else
        return *error = "unknown optional header", false;
    if (!ReadAt(bytes, directoryAt + IMAGE_DIRECTORY_ENTRY_EXPORT * sizeof(IMAGE_DATA_DIRECTORY), &exportDirectory) ||
        exportDirectory.VirtualAddress == 0)
        return *error = "no export directory", false;

    // Sections follow the optional header at its declared size, not at the struct's size.
    size_t sectionsAt = optionalAt + header.SizeOfOptionalHeader;
    auto fileOffset = [&](DWORD rva, size_t* offset) {
        for (WORD i = 0; i < header.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER section;
            if (!ReadAt(bytes, sectionsAt + i * sizeof(section), &section)) return false;
            // A section covers the larger of its virtual and raw sizes. For VirtualAddress 0x1000
            // and PointerToRawData 0x400, rva 0x1234 maps to file offset 0x634.
            DWORD size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + size) {
                *offset = rva - section.VirtualAddress + section.PointerToRawData;
                return true;
            }
        }
        return false;
    };
    size_t directoryOffset = 0;
    IMAGE_EXPORT_DIRECTORY directory;
    if (!fileOffset(exportDirectory.VirtualAddress, &directoryOffset) || !ReadAt(bytes, directoryOffset, &directory))
        return *error = "bad export directory", false;
    size_t namesOffset = 0;
    // With no names, the name table is never located and the loop below does not run.
    if (directory.NumberOfNames && !fileOffset(directory.AddressOfNames, &namesOffset))
        return *error = "bad name table", false;
    for (DWORD i = 0; i < directory.NumberOfNames; ++i) {
        DWORD nameRva = 0;
        size_t nameOffset = 0;
        if (!ReadAt(bytes, namesOffset + i * sizeof(DWORD), &nameRva) || !fileOffset(nameRva, &nameOffset))
            return *error = "bad name entry", false;
        size_t end = bytes.find('\0', nameOffset);
        if (end == std::string::npos) return *error = "unterminated name", false;
        // Names are appended to whatever exports already holds.
        exports->names.push_back(bytes.substr(nameOffset, end - nameOffset));
    }
    return true;
}
