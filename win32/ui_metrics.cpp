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

HFONT CreateWindowFont(int points, bool bold) {
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(points, ScreenDpi(), 72);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(lf.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
    return CreateFontIndirectW(&lf);
}

HFONT WindowFont() {
    static UniqueGdiObject font(CreateWindowFont(8, false));
    return static_cast<HFONT>(font.Get());
}

HFONT BoldWindowFont() {
    static UniqueGdiObject font(CreateWindowFont(8, true));
    return static_cast<HFONT>(font.Get());
}
