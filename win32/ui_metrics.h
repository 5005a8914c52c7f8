#pragma once
#include <windows.h>

#include "win32/handles.h"

// Sizes in the program are given for 96 dots per inch and follow the
// system's text size.
int ScreenDpi();
int Scale(int designPixels);

// The window font ("MS Sans Serif", 8 points, or what the system puts in its
// place) in its plain and bold forms; they live until the process ends.
HFONT WindowFont();
HFONT BoldWindowFont();

// The window's face at a point size for a DPI (0: this screen's), as
// CreateFontIndirect takes it.
LOGFONTW WindowFontDescription(int points, bool bold, bool underline = false, int dpi = 0);
// A font of the window's face at another point size.
HFONT CreateWindowFont(int points, bool bold, int dpi = 0);

// The window font in its plain and bold forms at one DPI, for a window that
// follows its monitor's scale; owns them.
class WindowFonts {
public:
    explicit WindowFonts(int dpi);
    int Dpi() const { return dpi_; }
    HFONT Plain() const { return static_cast<HFONT>(plain_.Get()); }
    HFONT Bold() const { return static_cast<HFONT>(bold_.Get()); }

private:
    int dpi_;
    UniqueGdiObject plain_, bold_;
};

// The screen's work area: the screen less the task bar and docked tool bars.
RECT WorkArea();
// Moves a top-level window to the middle of the work area, at the frame size
// given or at its own; neither activates it nor changes its place in the
// z-order.
void CentreOnWorkArea(HWND window, int width, int height);
void CentreOnWorkArea(HWND window);
