#include "win32/folder_browser.h"

#include <objbase.h>
#include <shlobj.h>

#include <stdexcept>

#include "win32/com_apartment.h"
#include "win32/handles.h"
#include "win32/task_windows.h"

namespace {

// An item id list from the shell's allocator.
struct ItemIdList {
    PIDLIST_ABSOLUTE pidl = nullptr;
    ~ItemIdList() { CoTaskMemFree(pidl); }
};

class CriticalErrorBoxesOff {
public:
    CriticalErrorBoxesOff() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    ~CriticalErrorBoxesOff() { SetErrorMode(previous_); }

private:
    UINT previous_;
};

void ParseRoot(const std::wstring& root, ItemIdList& out) {
    if (root.empty()) return;
    ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.Receive()))) return;
    std::wstring name = root;  // ParseDisplayName wants a writable buffer
    ULONG eaten = 0;
    PIDLIST_RELATIVE pidl = nullptr;
    if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, name.data(), &eaten, &pidl, nullptr))) {
        out.pidl = reinterpret_cast<PIDLIST_ABSOLUTE>(pidl);
    }
}

int CALLBACK SelectStartFolder(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

std::wstring ExistingFolderOrEmpty(const std::wstring& path) {
    if (path.empty()) return {};
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return path;
}

std::optional<std::wstring> BrowseForFolder(const FolderBrowserArgs& args) {
    const std::wstring startFolder = ExistingFolderOrEmpty(args.startFolder);
    ComApartment com;
    ItemIdList root;
    ParseRoot(args.root, root);

    BROWSEINFOW info{};
    info.hwndOwner = args.owner;
    info.pidlRoot = root.pidl;
    info.lpszTitle = args.title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    if (LOBYTE(LOWORD(GetVersion())) >= 5) info.ulFlags |= BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    if (!startFolder.empty()) {
        info.lpfn = SelectStartFolder;
        info.lParam = reinterpret_cast<LPARAM>(startFolder.c_str());
    }

    ItemIdList chosen;
    {
        DisabledTaskWindows disabled;
        CriticalErrorBoxesOff noCriticalBoxes;
        chosen.pidl = SHBrowseForFolderW(&info);
    }
    if (!chosen.pidl) return std::nullopt;

    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(chosen.pidl, path)) {
        throw std::runtime_error("The chosen folder has no file system path that can be read.");
    }
    return std::wstring(path);
}
