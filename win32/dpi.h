#pragma once
#include <windows.h>

// Dots per inch per window. The program declares itself aware of each
// monitor's scale: it lays out and draws at the DPI of the monitor its window
// is on, and Windows no longer stretches it as a bitmap. Calls that only
// newer systems have are looked up at run time in user32 (a known DLL).

constexpr int kDesignDpi = 96;
// WM_DPICHANGED (Windows 8.1 and later): the new DPI in wParam, the
// suggested window rectangle at lParam.
constexpr UINT kMessageDpiChanged = 0x02E0;

// A size given for 96 dpi at another DPI.
int ScaleToDpi(int designPixels, int dpi);

// The DPI a window is drawn at: its own where the system tells it (Windows
// 10 1607 and later), else the system's.
int WindowDpi(HWND window);

// A system metric (frame, check box, icon sizes) at a DPI; the system's own
// value where the system cannot tell one for another DPI.
int SystemMetricAtDpi(int index, int dpi);

// The window rectangle around a client area of the given size at a DPI.
SIZE FrameSizeForClient(int clientWidth, int clientHeight, DWORD style, bool menu, DWORD exStyle, int dpi);
