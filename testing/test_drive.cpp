#include "testing/test_drive.h"

#include <windows.h>

#include "testing/file_tree.h"
#include "testing/files.h"
#include "testing/processes.h"

std::wstring TestDriveRoot() {
    const std::wstring letter = EnvironmentValue(L"VANTOREL_TEST_DRIVE");
    return letter.empty() ? std::wstring() : letter.substr(0, 1) + L":\\";
}

void EmptyTestDrive(const std::wstring& root) {
    if (root.empty()) return;  // never the current drive's root
    RemoveFolderContent(root);
    CreateDirectoryW(L"\\\\?\\GLOBALROOT\\Device", nullptr);
    RemoveFolderContent(L"\\\\?\\GLOBALROOT\\Device\\");
}

bool ResetStandinDrive(const std::string& subContent) {
    if (GetFileAttributesW(L"T:\\") == INVALID_FILE_ATTRIBUTES) return false;
    EmptyTestDrive(L"T:\\");
    return CreateDirectoryW(L"T:\\data", nullptr) && WriteWholeFile(L"T:\\data\\a.txt", "alpha") &&
           CreateDirectoryW(L"T:\\data\\sub", nullptr) && WriteWholeFile(L"T:\\data\\sub\\b.txt", subContent);
}
