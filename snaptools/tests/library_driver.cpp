// Calls a snapshot library's exports as the program does, for tests of the
// shipped libraries of both architectures:
//   library_driver <library path> <volume> <rounds>
// Each round takes a snapshot, checks that its device path can be listed,
// frees it and checks that the path is gone. One line per step:
//   snapshot <code hex> <device path>
//   listed yes|no
//   free <code hex>
//   gone yes|no
// Exit code 0 when every step went as the program expects, else 1.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using SnapshotFunction = int(__stdcall*)(wchar_t* volume, wchar_t* buffer, int length, int* extra);
using FreeFunction = int(__stdcall*)();

void Print(const std::wstring& line) {
    std::string utf8(WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    std::printf("%s\n", utf8.c_str());
    std::fflush(stdout);
}

std::wstring Hex(int code) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%08X", static_cast<unsigned>(code));
    return text;
}

bool Listable(const std::wstring& device) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((device + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        Print(L"usage: library_driver <library path> <volume> <rounds>");
        return 2;
    }
    HMODULE library = LoadLibraryW(argv[1]);
    if (!library) {
        Print(L"load failed " + std::to_wstring(GetLastError()));
        return 1;
    }
    auto snapshot = reinterpret_cast<SnapshotFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "?snapshot@@YGHPAG0HPAH@Z")));
    auto snapshotFree =
        reinterpret_cast<FreeFunction>(reinterpret_cast<void*>(GetProcAddress(library, "?snapshot_free@@YGHXZ")));
    if (!snapshot || !snapshotFree) {
        Print(L"exports missing");
        return 1;
    }
    bool asExpected = true;
    const int rounds = _wtoi(argv[3]);
    for (int round = 0; round < rounds; ++round) {
        // As the program calls it: 201 zeroed characters, the length 200.
        wchar_t buffer[201] = {};
        int extra = 0;
        std::wstring volume = argv[2];
        int code = snapshot(volume.data(), buffer, 200, &extra);
        std::wstring device = buffer;
        Print(L"snapshot " + Hex(code) + L" " + device);
        bool listed = code == 0 && Listable(device);
        Print(std::wstring(L"listed ") + (listed ? L"yes" : L"no"));
        int freed = snapshotFree();
        Print(L"free " + Hex(freed));
        bool gone = device.empty() || !Listable(device);
        Print(std::wstring(L"gone ") + (gone ? L"yes" : L"no"));
        asExpected = asExpected && code == 0 && listed && freed == 0 && gone;
    }
    // The program never unloads the library; neither does this driver.
    return asExpected ? 0 : 1;
}
