#pragma once
#include <windows.h>

#include <string>

// A standard push button; a view, the parent owns it.
class PushButton {
public:
    PushButton() = default;
    PushButton(HWND parent, int id, const std::wstring& caption, bool isDefault = false);
    HWND Handle() const { return hwnd_; }
    void Enable(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }

private:
    HWND hwnd_ = nullptr;
};
