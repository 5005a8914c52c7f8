#include "win32/label.h"

#include "win32/child_window.h"
#include "win32/ui_metrics.h"

Label::Label(HWND parent, const LabelArgs& args) {
    DWORD style = SS_LEFT | SS_NOPREFIX;
    if (args.sunken) style = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE | SS_SUNKEN;
    hwnd_ = CreateChildControl(parent, L"STATIC", args.text, style, 0, args.id,
                               args.bold ? BoldWindowFont() : WindowFont());
}

std::wstring Label::Text() const { return WindowText(hwnd_); }

void Label::SetText(const std::wstring& text) {
    SetWindowTextW(hwnd_, text.c_str());
    // A sunken static keeps old text in its edge area unless redrawn whole.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

int Label::Width() const {
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    return rc.right - rc.left;
}

int Label::TextWidth(const std::wstring& text) const { return TextWidthInControl(hwnd_, text); }
