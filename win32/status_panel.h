#pragma once
#include <windows.h>

#include <string>
#include <utility>

#include "win32/handles.h"

// The window's status panel: one line of text on a lowered edge, centred
// vertically ("&" shows as itself); a view. Which texts reach it, and how
// often, is up to its owner: painting costs more than copying a small file.
class StatusPanel {
public:
    StatusPanel() = default;
    StatusPanel(HWND parent, int id);
    StatusPanel(StatusPanel&& other) noexcept { *this = std::move(other); }
    StatusPanel& operator=(StatusPanel&& other) noexcept;

    HWND Handle() const { return hwnd_; }
    std::wstring Text() const;
    // Sets the text and paints it now.
    void ShowText(const std::wstring& text);
    // Another font: the window's DPI changed.
    void SetFont(HFONT font);
    // Pixel width of the panel and of a text in the panel's font.
    int Width() const;
    int TextWidth(const std::wstring& text) const;

private:
    struct MemoryDcTraits {
        using Handle = HDC;
        static Handle Invalid() { return nullptr; }
        static void Close(Handle h) { DeleteDC(h); }
    };

    HWND hwnd_ = nullptr;
    // Measures in the panel's font; kept, since the window's own DC costs
    // more to fetch than the rest of a progress text takes to build.
    mutable UniqueHandle<MemoryDcTraits> measuringDc_;
    mutable HFONT measuringFont_ = nullptr;
};
