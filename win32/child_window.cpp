#include "win32/child_window.h"

#include <stdexcept>

#include "win32/ui_metrics.h"

HWND CreateChildControl(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style,
                        DWORD exStyle, int id, HFONT font) {
    HWND hwnd = CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) throw std::runtime_error("ERROR cannot create a control");
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : WindowFont()), FALSE);
    return hwnd;
}

std::wstring WindowText(HWND hwnd) {
    int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

void MoveDialogFocus(HWND window, WPARAM wParam, LPARAM lParam) {
    HWND target = nullptr;
    if (LOWORD(lParam)) {
        target = reinterpret_cast<HWND>(wParam);
    } else {
        HWND focus = GetFocus();
        if (!IsChild(window, focus)) focus = nullptr;
        target = GetNextDlgTabItem(window, focus, wParam != 0);
    }
    if (target) SetFocus(target);
}

int TextWidthInControl(HWND control, const std::wstring& text) {
    HDC dc = GetDC(control);
    if (!dc) return 0;
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : WindowFont());
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

SIZE CaptionSizeInControl(HWND control) {
    const std::wstring caption = WindowText(control);
    HDC dc = GetDC(control);
    if (!dc) return SIZE{};
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : WindowFont());
    RECT rect{};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}
