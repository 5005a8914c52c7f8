#include "snaptools/tests/test_support.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "win32/handles.h"

ChildResult RunChild(const std::wstring& program, const std::wstring& arguments) {
    ChildResult result;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    UniqueKernelHandle readEnd, writeEnd;
    if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inherit, 0)) return result;
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
        return result;
    UniqueKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
    writeEnd.Reset();  // so the read ends when the child exits
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) result.output.append(buffer, read);
    WaitForSingleObject(processHandle.Get(), INFINITE);
    GetExitCodeProcess(processHandle.Get(), &result.exitCode);
    result.started = true;
    return result;
}

std::wstring TestProgramFolder() {
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring FromUnixPath(const std::string& path) {
    std::wstring wide = L"Z:";
    for (char c : path) wide += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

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
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

namespace {

template <typename T>
bool ReadAt(const std::string& bytes, size_t offset, T* value) {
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
    size_t headerAt = static_cast<size_t>(dos.e_lfanew) + sizeof(DWORD);
    if (!ReadAt(bytes, dos.e_lfanew, &signature) || signature != IMAGE_NT_SIGNATURE || !ReadAt(bytes, headerAt, &header))
        return *error = "no PE header", false;
    exports->machine = header.Machine;
    size_t optionalAt = headerAt + sizeof(IMAGE_FILE_HEADER);
    WORD magic = 0;
    if (!ReadAt(bytes, optionalAt, &magic)) return *error = "no optional header", false;
    IMAGE_DATA_DIRECTORY exportDirectory;
    size_t directoryAt;
    if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        directoryAt = optionalAt + offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
    else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        directoryAt = optionalAt + offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory);
    else
        return *error = "unknown optional header", false;
    if (!ReadAt(bytes, directoryAt + IMAGE_DIRECTORY_ENTRY_EXPORT * sizeof(IMAGE_DATA_DIRECTORY), &exportDirectory) ||
        exportDirectory.VirtualAddress == 0)
        return *error = "no export directory", false;

    size_t sectionsAt = optionalAt + header.SizeOfOptionalHeader;
    auto fileOffset = [&](DWORD rva, size_t* offset) {
        for (WORD i = 0; i < header.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER section;
            if (!ReadAt(bytes, sectionsAt + i * sizeof(section), &section)) return false;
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
    if (directory.NumberOfNames && !fileOffset(directory.AddressOfNames, &namesOffset))
        return *error = "bad name table", false;
    for (DWORD i = 0; i < directory.NumberOfNames; ++i) {
        DWORD nameRva = 0;
        size_t nameOffset = 0;
        if (!ReadAt(bytes, namesOffset + i * sizeof(DWORD), &nameRva) || !fileOffset(nameRva, &nameOffset))
            return *error = "bad name entry", false;
        size_t end = bytes.find('\0', nameOffset);
        if (end == std::string::npos) return *error = "unterminated name", false;
        exports->names.push_back(bytes.substr(nameOffset, end - nameOffset));
    }
    return true;
}

std::wstring FreshTempFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"vantorel-" + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    RemoveFolderContent(folder);
    return folder;
}

bool ResetStandinDrive(const std::string& subContent) {
    if (GetFileAttributesW(L"T:\\") == INVALID_FILE_ATTRIBUTES) return false;
    RemoveFolderContent(L"T:\\");
    CreateDirectoryW(L"\\\\?\\GLOBALROOT\\Device", nullptr);
    RemoveFolderContent(L"\\\\?\\GLOBALROOT\\Device\\");
    return CreateDirectoryW(L"T:\\data", nullptr) && WriteWholeFile(L"T:\\data\\a.txt", "alpha") &&
           CreateDirectoryW(L"T:\\data\\sub", nullptr) && WriteWholeFile(L"T:\\data\\sub\\b.txt", subContent);
}

std::vector<std::string> StandinLogLines(const std::wstring& log) {
    std::string text;
    ReadWholeFile(log, &text);
    return SplitLines(text);
}
