#include "win32/rich_label.h"

#include <windowsx.h>

#include <algorithm>

#include "win32/dpi.h"

namespace {
constexpr wchar_t kClassName[] = L"VantorelRichLabel";
}

void RichLabel::Create(HWND parent, const RichLabelArgs& args) {
    args_ = args;
    fonts_ = std::make_unique<RichFonts>(args_.document.style.points, WindowDpi(parent));
    RegisterWindowClass(kClassName);
    CreateWindowFor(kClassName, L"", WS_CHILD | WS_VISIBLE | (args.scrolls ? WS_VSCROLL : 0), 0, 0, 0, 0, 0,
                    parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)));
}

int RichLabel::ContentHeight(int width) const {
    HDC dc = GetDC(Handle());
    int height = LayoutRichDocument(dc, args_.document, *fonts_, width).height;
    ReleaseDC(Handle(), dc);
    return height;
}

void RichLabel::SetDpi(int dpi) {
    if (dpi == fonts_->Dpi()) return;
    // Where the reader was, in the same share of the text.
    const int height = std::max(layout_.height, 1);
    const int position = scrollY_;
    fonts_ = std::make_unique<RichFonts>(args_.document.style.points, dpi);
    Relayout();
    ScrollTo(MulDiv(position, layout_.height, height));
    InvalidateRect(Handle(), nullptr, TRUE);
}

void RichLabel::Relayout() {
    RECT rc;
    GetClientRect(Handle(), &rc);
    HDC dc = GetDC(Handle());
    layout_ = LayoutRichDocument(dc, args_.document, *fonts_, rc.right);
    ReleaseDC(Handle(), dc);
    if (args_.scrolls) {
        SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE};
        info.nMin = 0;
        info.nMax = layout_.height - 1;
        info.nPage = static_cast<UINT>(std::max<LONG>(rc.bottom, 0));
        SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    }
    ScrollTo(scrollY_);
}

void RichLabel::ScrollTo(int y) {
    RECT rc;
    GetClientRect(Handle(), &rc);
    int limit = args_.scrolls ? std::max(0, layout_.height - static_cast<int>(rc.bottom)) : 0;
    y = std::clamp(y, 0, limit);
    if (args_.scrolls) {
        SCROLLINFO info{sizeof(info), SIF_POS};
        info.nPos = y;
        SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    }
    if (y != scrollY_) {
        scrollY_ = y;
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

void RichLabel::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    RECT rc;
    GetClientRect(Handle(), &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    PaintRichLayout(dc, args_.document, *fonts_, layout_, scrollY_);
    EndPaint(Handle(), &ps);
}

std::string RichLabel::LinkAtClientPoint(LPARAM lParam) const {
    return LinkAt(layout_, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) + scrollY_});
}

LRESULT RichLabel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            Relayout();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT fills the whole label
        case WM_PAINT:
            Paint();
            return 0;
        case WM_LBUTTONDOWN: {
            std::string key = LinkAtClientPoint(lParam);
            if (!key.empty() && args_.onAnchorClick) args_.onAnchorClick(key);
            return 0;
        }
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                POINT pt;
                GetCursorPos(&pt);
                ScreenToClient(Handle(), &pt);
                bool onLink = !LinkAt(layout_, POINT{pt.x, pt.y + scrollY_}).empty();
                SetCursor(LoadCursorW(nullptr, onLink ? IDC_HAND : IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_VSCROLL: {
            SCROLLINFO info{sizeof(info), SIF_ALL};
            GetScrollInfo(Handle(), SB_VERT, &info);
            int line = fonts_->Scale(13);
            int y = scrollY_;
            switch (LOWORD(wParam)) {
                case SB_LINEUP: y -= line; break;
                case SB_LINEDOWN: y += line; break;
                case SB_PAGEUP: y -= static_cast<int>(info.nPage); break;
                case SB_PAGEDOWN: y += static_cast<int>(info.nPage); break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: y = info.nTrackPos; break;
                case SB_TOP: y = 0; break;
                case SB_BOTTOM: y = layout_.height; break;
            }
            ScrollTo(y);
            return 0;
        }
        case WM_MOUSEWHEEL:
            if (args_.scrolls) {
                ScrollTo(scrollY_ - GET_WHEEL_DELTA_WPARAM(wParam) * fonts_->Scale(13) * 3 / WHEEL_DELTA);
                return 0;
            }
            break;
    }
    return DefaultHandling(message, wParam, lParam);
}
