#pragma once
#include <windows.h>

#include <optional>
#include <string>

struct FolderBrowserArgs {
    HWND owner = nullptr;
    std::wstring title;        // stands above the tree
    std::wstring root;         // file-system path of the tree's root; empty: the shell's own root
    std::wstring startFolder;  // selected when the browser opens, if it is an existing folder
};

// The shell's folder browser, modal. Gives the chosen folder's path, or
// nothing when the user cancelled. Throws when the chosen folder has no
// file-system path that can be read.
std::optional<std::wstring> BrowseForFolder(const FolderBrowserArgs& args);

// The text itself when it names an existing folder, else empty.
std::wstring ExistingFolderOrEmpty(const std::wstring& path);
