#include "win32/picture_button.h"

#include "win32/child_window.h"
#include "win32/ui_metrics.h"

PictureButton::PictureButton(HWND parent, const PictureButtonArgs& args)
    : hwnd_(CreateChildControl(parent, L"BUTTON", args.caption, WS_TABSTOP | BS_OWNERDRAW, 0, args.id,
                               args.bold ? BoldWindowFont() : WindowFont())),
      picture_(args.picture),
      dpi_(WindowDpi(parent)),
      style_(std::make_shared<VisualStyle>(hwnd_, L"BUTTON")) {}

void PictureButton::SetDpi(int dpi) {
    dpi_ = dpi;
    if (style_) style_->Reopen();  // the style's parts are drawn for the window's DPI
    InvalidateRect(hwnd_, nullptr, TRUE);
}

int PictureButton::ContentWidth() const {
    return PictureSize() + ScaleToDpi(4, dpi_) + CaptionSizeInControl(hwnd_).cx;
}

void PictureButton::DrawFrame(const DRAWITEMSTRUCT& item) const {
    RECT rc = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    int state = kPushNormal;
    if (item.itemState & ODS_DISABLED) state = kPushDisabled;
    else if (pressed) state = kPushPressed;
    else if (item.itemState & ODS_HOTLIGHT) state = kPushHot;
    else if (item.itemState & ODS_FOCUS) state = kPushDefaulted;
    if (style_ && style_->DrawBackground(item.hDC, kStylePushButton, state, rc)) return;
    DrawFrameControl(item.hDC, &rc, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
}

void PictureButton::Draw(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    const RECT rc = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    DrawFrame(item);

    std::wstring caption = WindowText(hwnd_);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)));
    const int pictureSize = PictureSize();
    // Picture and caption together, centred as one block.
    int left = rc.left + (rc.right - rc.left - ContentWidth()) / 2;
    int shift = pressed ? 1 : 0;
    if (picture_) picture_->Draw(dc, left + shift, rc.top + (rc.bottom - rc.top - pictureSize) / 2 + shift, pictureSize);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT textRect{left + pictureSize + ScaleToDpi(4, dpi_) + shift, rc.top + shift, rc.right, rc.bottom + shift};
    // The access key is underlined once the keyboard is in use, as the system's buttons do.
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &textRect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | ((item.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0));
    SelectObject(dc, oldFont);

    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = rc;
        InflateRect(&focus, -ScaleToDpi(4, dpi_), -ScaleToDpi(4, dpi_));
        DrawFocusRect(dc, &focus);
    }
}
