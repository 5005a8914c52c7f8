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

// A font of the window's face at another point size.
HFONT CreateWindowFont(int points, bool bold);
