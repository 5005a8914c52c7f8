#include "win32/status_panel.h"

#include "win32/child_window.h"
#include "win32/ui_metrics.h"

StatusPanel::StatusPanel(HWND parent, int id) {
    hwnd_ = CreateChildControl(parent, L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE | SS_SUNKEN,
                               0, id, WindowFont());
}

StatusPanel& StatusPanel::operator=(StatusPanel&& other) noexcept {
    if (this != &other) {
        hwnd_ = std::exchange(other.hwnd_, nullptr);
        measuringDc_ = std::move(other.measuringDc_);
        measuringFont_ = std::exchange(other.measuringFont_, nullptr);
    }
    return *this;
}

std::wstring StatusPanel::Text() const { return WindowText(hwnd_); }

void StatusPanel::ShowText(const std::wstring& text) {
    // Past the static control's own handler, which paints at once on some
    // systems: painted once, below.
    DefWindowProcW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Whole, with the background: a sunken static keeps old text in its edge area otherwise.
    InvalidateRect(hwnd_, nullptr, TRUE);
    UpdateWindow(hwnd_);
}

void StatusPanel::SetFont(HFONT font) {
    // The old font may go once the panel has the new one: the measuring DC lets go of it first.
    if (measuringDc_ && measuringFont_) SelectObject(measuringDc_.Get(), GetStockObject(SYSTEM_FONT));
    measuringFont_ = nullptr;
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

int StatusPanel::Width() const {
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    return rc.right - rc.left;
}

int StatusPanel::TextWidth(const std::wstring& text) const {
    auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0));
    if (!font) font = WindowFont();
    if (!measuringDc_) measuringDc_.Reset(CreateCompatibleDC(nullptr));
    if (!measuringDc_) return TextWidthInControl(hwnd_, text);
    if (font != measuringFont_) {
        SelectObject(measuringDc_.Get(), font);
        measuringFont_ = font;
    }
    SIZE size{};
    GetTextExtentPoint32W(measuringDc_.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}
