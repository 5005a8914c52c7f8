#include "win32/picture_button.h"

#include "win32/child_window.h"
#include "win32/picture.h"
#include "win32/ui_metrics.h"

PictureButton::PictureButton(HWND parent, const PictureButtonArgs& args)
    : hwnd_(CreateChildControl(parent, L"BUTTON", args.caption, WS_TABSTOP | BS_OWNERDRAW, 0, args.id,
                               args.bold ? BoldWindowFont() : WindowFont())),
      picture_(args.picture) {}

void PictureButton::Draw(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    RECT rc = item.rcItem;
    bool pressed = (item.itemState & ODS_SELECTED) != 0;
    bool disabled = (item.itemState & ODS_DISABLED) != 0;
    DrawFrameControl(dc, &rc, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

    std::wstring caption = WindowText(hwnd_);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)));
    SIZE text{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    int pictureSize = Scale(16);
    int gap = Scale(4);
    // Picture and caption together, centred as one block.
    int left = rc.left + (rc.right - rc.left - (pictureSize + gap + text.cx)) / 2;
    int shift = pressed ? 1 : 0;
    DrawPicture(dc, picture_, left + shift, rc.top + (rc.bottom - rc.top - pictureSize) / 2 + shift, pictureSize);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT textRect{left + pictureSize + gap + shift, rc.top + shift, rc.right, rc.bottom + shift};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &textRect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);

    if (item.itemState & ODS_FOCUS) {
        RECT focus = rc;
        InflateRect(&focus, -Scale(4), -Scale(4));
        DrawFocusRect(dc, &focus);
    }
}
