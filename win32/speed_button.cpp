#include "win32/speed_button.h"

#include <windowsx.h>

#include "win32/dpi.h"

namespace {
constexpr wchar_t kClassName[] = L"VantorelSpeedButton";
}

void SpeedButton::Create(HWND parent, const SpeedButtonArgs& args) {
    args_ = args;
    dpi_ = WindowDpi(parent);
    RegisterWindowClass(kClassName);
    CreateWindowFor(kClassName, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, 0, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)));
    style_ = std::make_unique<VisualStyle>(Handle(), L"TOOLBAR");
}

void SpeedButton::SetDpi(int dpi) {
    dpi_ = dpi;
    if (style_) style_->Reopen();
    InvalidateRect(Handle(), nullptr, TRUE);
}

void SpeedButton::Click() {
    SendMessageW(GetParent(Handle()), WM_COMMAND, MAKEWPARAM(args_.id, BN_CLICKED), reinterpret_cast<LPARAM>(Handle()));
}

void SpeedButton::PaintFrame(HDC dc, const RECT& rc, bool down) {
    const bool raised = hot_ || GetFocus() == Handle();
    if (!down && !raised) return;
    RECT frame = rc;
    const int state = down ? kToolbarPressed : kToolbarHot;
    if (style_ && style_->DrawBackground(dc, kStyleToolbarButton, state, frame)) return;
    DrawEdge(dc, &frame, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
}

bool SpeedButton::CursorInside(LPARAM lParam) const {
    RECT rc;
    GetClientRect(Handle(), &rc);
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&rc, pt) != FALSE;
}

void SpeedButton::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    RECT rc;
    GetClientRect(Handle(), &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    const bool down = (pressed_ && hot_) || keyDown_;
    PaintFrame(dc, rc, down);
    const int size = PictureSize();
    const int offset = down ? 1 : 0;
    if (args_.picture) args_.picture->Draw(dc, (rc.right - size) / 2 + offset, (rc.bottom - size) / 2 + offset, size);
    if (GetFocus() == Handle() && !(SendMessageW(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        RECT focus = rc;
        InflateRect(&focus, -ScaleToDpi(3, dpi_), -ScaleToDpi(3, dpi_));
        DrawFocusRect(dc, &focus);
    }
    EndPaint(Handle(), &ps);
}

LRESULT SpeedButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_MOUSEMOVE: {
            bool inside = CursorInside(lParam);
            if (inside != hot_) {
                hot_ = inside;
                InvalidateRect(Handle(), nullptr, TRUE);
            }
            if (inside && !pressed_) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
                TrackMouseEvent(&track);
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            if (!pressed_) {
                hot_ = false;
                InvalidateRect(Handle(), nullptr, TRUE);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetFocus(Handle());
            pressed_ = true;
            hot_ = true;
            SetCapture(Handle());
            InvalidateRect(Handle(), nullptr, TRUE);
            return 0;
        case WM_LBUTTONUP: {
            if (!pressed_) return 0;
            bool inside = CursorInside(lParam);
            pressed_ = false;
            hot_ = inside;
            ReleaseCapture();
            InvalidateRect(Handle(), nullptr, TRUE);
            if (inside) Click();
            return 0;
        }
        case WM_THEMECHANGED:
            if (style_) style_->Reopen();
            InvalidateRect(Handle(), nullptr, TRUE);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_UPDATEUISTATE:
            if (message == WM_KILLFOCUS) keyDown_ = false;
            InvalidateRect(Handle(), nullptr, TRUE);
            break;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && !keyDown_) {
                keyDown_ = true;
                InvalidateRect(Handle(), nullptr, TRUE);
            }
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && keyDown_) {
                keyDown_ = false;
                InvalidateRect(Handle(), nullptr, TRUE);
                Click();
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (pressed_) {
                pressed_ = false;
                InvalidateRect(Handle(), nullptr, TRUE);
            }
            return 0;
    }
    return DefaultHandling(message, wParam, lParam);
}
