#pragma once
#include <windows.h>

// The button pictures are 16x16 bitmaps whose magenta pixels are see-through.
constexpr COLORREF kPictureTransparentColour = RGB(255, 0, 255);

HBITMAP LoadPicture(int resourceId);
// Draws the picture at (x, y), size pixels square, leaving the key colour out.
void DrawPicture(HDC dc, HBITMAP picture, int x, int y, int size);
