#include "win32/ui_metrics.h"

#include "win32/handles.h"

int ScreenDpi() {
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) ReleaseDC(nullptr, screen);
        return value > 0 ? value : 96;
    }();
    return dpi;
}

int Scale(int designPixels) { return MulDiv(designPixels, ScreenDpi(), 96); }

LOGFONTW WindowFontDescription(int points, bool bold, bool underline, int dpi) {
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(points, dpi > 0 ? dpi : ScreenDpi(), 72);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = underline ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(lf.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
    return lf;
}

HFONT CreateWindowFont(int points, bool bold, int dpi) {
    const LOGFONTW lf = WindowFontDescription(points, bold, false, dpi);
    return CreateFontIndirectW(&lf);
}

WindowFonts::WindowFonts(int dpi)
    : dpi_(dpi), plain_(CreateWindowFont(8, false, dpi)), bold_(CreateWindowFont(8, true, dpi)) {}

HFONT WindowFont() {
    static UniqueGdiObject font(CreateWindowFont(8, false));
    return static_cast<HFONT>(font.Get());
}

HFONT BoldWindowFont() {
    static UniqueGdiObject font(CreateWindowFont(8, true));
    return static_cast<HFONT>(font.Get());
}

RECT WorkArea() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

namespace {

void PlaceInTheMiddle(HWND window, int width, int height, UINT flags) {
    const RECT work = WorkArea();
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void CentreOnWorkArea(HWND window, int width, int height) { PlaceInTheMiddle(window, width, height, 0); }

void CentreOnWorkArea(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    PlaceInTheMiddle(window, frame.right - frame.left, frame.bottom - frame.top, SWP_NOSIZE);
}
