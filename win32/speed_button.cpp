#include "win32/speed_button.h"

#include <windowsx.h>

#include "win32/picture.h"
#include "win32/ui_metrics.h"

namespace {
constexpr wchar_t kClassName[] = L"VantorelSpeedButton";
}

void SpeedButton::Create(HWND parent, const SpeedButtonArgs& args) {
    args_ = args;
    RegisterWindowClass(kClassName);
    CreateWindowFor(kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)));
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
    bool down = pressed_ && hot_;
    if (down) DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT);
    else if (hot_) DrawEdge(dc, &rc, BDR_RAISEDINNER, BF_RECT);
    int size = Scale(16);
    int offset = down ? 1 : 0;
    DrawPicture(dc, args_.picture, (rc.right - size) / 2 + offset, (rc.bottom - size) / 2 + offset, size);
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
            if (inside) {
                SendMessageW(GetParent(Handle()), WM_COMMAND, MAKEWPARAM(args_.id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(Handle()));
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            if (pressed_) {
                pressed_ = false;
                InvalidateRect(Handle(), nullptr, TRUE);
            }
            return 0;
    }
    return DefaultHandling(message, wParam, lParam);
}
