#include "win32/picture.h"

#include "win32/handles.h"

namespace {

// A memory DC with one bitmap selected, put back when it goes.
class BitmapDc {
public:
    BitmapDc(HDC like, HGDIOBJ bitmap) : dc_(CreateCompatibleDC(like)), old_(SelectObject(dc_, bitmap)) {}
    ~BitmapDc() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    BitmapDc(const BitmapDc&) = delete;
    BitmapDc& operator=(const BitmapDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

constexpr DWORD kDestinationAndNotSource = 0x00220326;  // DSna

}  // namespace

HBITMAP LoadPicture(int resourceId) {
    return static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0,
                                           0, LR_CREATEDIBSECTION));
}

// GDI alone, so the program imports no library beyond the system's known
// ones: a mask with the key colour white, then two blits, one keeping the
// background only under the key, one adding the picture everywhere else.
void DrawPicture(HDC dc, HBITMAP picture, int x, int y, int size) {
    if (!picture) return;
    BITMAP info{};
    GetObjectW(picture, sizeof(info), &info);
    const int width = info.bmWidth;
    const int height = info.bmHeight;
    BitmapDc source(dc, picture);
    UniqueGdiObject maskBitmap(CreateBitmap(width, height, 1, 1, nullptr));
    UniqueGdiObject cutBitmap(CreateCompatibleBitmap(dc, width, height));
    if (!maskBitmap || !cutBitmap) return;
    BitmapDc mask(dc, maskBitmap.Get());
    BitmapDc cut(dc, cutBitmap.Get());

    // Colour to monochrome: pixels of the background colour become 1.
    SetBkColor(source.Get(), kPictureTransparentColour);
    BitBlt(mask.Get(), 0, 0, width, height, source.Get(), 0, 0, SRCCOPY);
    // The picture with the key black: monochrome to colour makes 1 the
    // background colour (white) and 0 the text colour (black).
    BitBlt(cut.Get(), 0, 0, width, height, source.Get(), 0, 0, SRCCOPY);
    SetBkColor(cut.Get(), RGB(255, 255, 255));
    SetTextColor(cut.Get(), RGB(0, 0, 0));
    BitBlt(cut.Get(), 0, 0, width, height, mask.Get(), 0, 0, kDestinationAndNotSource);

    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);  // mask and picture scale alike
    StretchBlt(dc, x, y, size, size, mask.Get(), 0, 0, width, height, SRCAND);
    StretchBlt(dc, x, y, size, size, cut.Get(), 0, 0, width, height, SRCPAINT);
    SetStretchBltMode(dc, oldMode);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

PictureSet::PictureSet(int resourceId) {
    for (size_t i = 0; i < std::size(kPictureSizes); ++i)
        pictures_[i].Reset(LoadPicture(resourceId + 10 * static_cast<int>(i)));
}

HBITMAP PictureSet::ForSize(int size) const {
    HBITMAP chosen = static_cast<HBITMAP>(pictures_[0].Get());
    for (size_t i = 1; i < std::size(kPictureSizes); ++i) {
        if (kPictureSizes[i] <= size && pictures_[i]) chosen = static_cast<HBITMAP>(pictures_[i].Get());
    }
    return chosen;
}

void PictureSet::Draw(HDC dc, int x, int y, int size) const {
    HBITMAP picture = ForSize(size);
    if (!picture) return;
    BITMAP info{};
    GetObjectW(picture, sizeof(info), &info);
    const int own = info.bmWidth;
    // Smaller than the square only when no size fits: then it is shrunk.
    const int drawn = own <= size ? own : size;
    DrawPicture(dc, picture, x + (size - drawn) / 2, y + (size - drawn) / 2, drawn);
}
