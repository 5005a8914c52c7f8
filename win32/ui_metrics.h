#pragma once
#include <windows.h>

// Sizes in the program are given for 96 dots per inch and follow the
// system's text size.
int ScreenDpi();
int Scale(int designPixels);

// The window font ("MS Sans Serif", 8 points, or what the system puts in its
// place) in its plain and bold forms; they live until the process ends.
HFONT WindowFont();
HFONT BoldWindowFont();

// The window's face at a point size for this screen, as CreateFontIndirect takes it.
LOGFONTW WindowFontDescription(int points, bool bold, bool underline = false);
// A font of the window's face at another point size.
HFONT CreateWindowFont(int points, bool bold);

// The screen's work area: the screen less the task bar and docked tool bars.
RECT WorkArea();
// Moves a top-level window to the middle of the work area, at the frame size
// given or at its own; neither activates it nor changes its place in the
// z-order.
void CentreOnWorkArea(HWND window, int width, int height);
void CentreOnWorkArea(HWND window);
