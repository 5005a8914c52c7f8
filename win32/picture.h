#pragma once
#include <windows.h>

#include <iterator>

#include "win32/handles.h"

// The button pictures are 16x16 bitmaps whose magenta pixels are see-through.
constexpr COLORREF kPictureTransparentColour = RGB(255, 0, 255);

HBITMAP LoadPicture(int resourceId);
// Draws the picture at (x, y), size pixels square, leaving the key colour out.
void DrawPicture(HDC dc, HBITMAP picture, int x, int y, int size);

// The sizes each button picture is drawn in, 16 at 100 %; the picture of
// size kPictureSizes[i] has the resource id of the 16-pixel one plus 10 * i.
constexpr int kPictureSizes[] = {16, 20, 24, 32, 40, 48};

// One button picture in all its sizes, loaded once. A scaled screen gets the
// largest that fits, drawn pixel for pixel rather than stretched, so it
// stays sharp at any scale.
class PictureSet {
public:
    explicit PictureSet(int resourceId);
    // The largest picture no larger than `size` pixels (the smallest when none is).
    HBITMAP ForSize(int size) const;
    // Draws that picture centred in the square of `size` pixels at (x, y).
    void Draw(HDC dc, int x, int y, int size) const;

private:
    UniqueGdiObject pictures_[std::size(kPictureSizes)];
};
