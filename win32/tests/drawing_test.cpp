// The pictures and the heading bars are drawn with GDI alone, so the program
// imports no library outside the system's known DLLs. They must look exactly
// as the system's own TransparentBlt and GradientFill (msimg32.dll, which
// only this test links) drew them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "resources/resource_ids.h"
#include "win32/handles.h"
#include "win32/picture.h"
#include "win32/rich_text.h"

namespace {

// Background pixels are counted against this colour below. In a 32-bit DIB pixel the red byte is
// the highest of the three, so RGB(212, 208, 200) reads back as 0xD4D0C8.
constexpr COLORREF kBackground = RGB(212, 208, 200);

// A 32-bit top-down picture in memory, filled with one colour, selected into a DC.
class Canvas {
public:
    // The negative biHeight makes the DIB top-down, so pixel (x, y) sits at index y * width + x,
    // the order FirstDifference assumes. Both canvases are filled with kBackground so that they
    // start identical.
    Canvas(int width, int height) : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_.Reset(CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        bits_ = static_cast<uint32_t*>(bits);
        old_ = SelectObject(dc_, bitmap_.Get());
        UniqueGdiObject brush(CreateSolidBrush(kBackground));
        const RECT all{0, 0, width, height};
        FillRect(dc_, &all, static_cast<HBRUSH>(brush.Get()));
    }
    // The original bitmap is selected back before the DC goes, so the DIB section is no longer
    // selected into any DC when bitmap_ is destroyed after this body.
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    // bits_ stays null when CreateDIBSection fails, so callers check this before drawing or
    // reading pixels.
    bool Valid() const { return bits_ != nullptr; }
    std::vector<uint32_t> Pixels() const {
        // Makes GDI finish any batched drawing before the bits are copied; otherwise the copy
        // could miss the last operations.
        GdiFlush();
        return std::vector<uint32_t>(bits_, bits_ + width_ * height_);
    }

private:
    int width_, height_;
    HDC dc_;
    UniqueGdiObject bitmap_;
    uint32_t* bits_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Where two drawings differ first: "x,y: ours 0x.. system 0x.."; empty when alike.
std::string FirstDifference(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& system, int width) {
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] == system[i]) continue;
        char text[96];
        snprintf(text, sizeof(text), "%d,%d: ours 0x%06X system 0x%06X", static_cast<int>(i % width),
                 static_cast<int>(i / width), ours[i] & 0xFFFFFF, system[i] & 0xFFFFFF);
        return text;
    }
    return {};
}

struct PictureCase {
    int resourceId;
    int size;  // 16 at 96 dpi, more when scaled
};

class PictureDrawing : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureDrawing, LooksAsTransparentBltDrewIt) {
    UniqueGdiObject picture(LoadPicture(GetParam().resourceId));
    ASSERT_TRUE(picture);
    const int size = GetParam().size;
    // Drawing at (3, 2) leaves 3 columns on the left and 3 on the right, 2 rows above and 4 below.
    // Size 16 gives a 22 by 22 canvas.
    const int side = size + 6;
    Canvas ours(side, side), system(side, side);
    ASSERT_TRUE(ours.Valid() && system.Valid());

    DrawPicture(ours.Dc(), static_cast<HBITMAP>(picture.Get()), 3, 2, size);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, picture.Get());
    BITMAP info{};
    GetObjectW(picture.Get(), sizeof(info), &info);
    // The source size comes from GetObjectW, so the 32 and 24 cases compare stretched drawings
    // against the 16-pixel resource.
    ASSERT_TRUE(TransparentBlt(system.Dc(), 3, 2, size, size, source, 0, 0, info.bmWidth, info.bmHeight,
                               kPictureTransparentColour));
    SelectObject(source, old);
    DeleteDC(source);

    const std::vector<uint32_t> drawn = ours.Pixels();
    EXPECT_EQ(FirstDifference(drawn, system.Pixels(), side), "");
    // The key colour is left out, and the picture is there at all.
    int background = 0;
    for (uint32_t pixel : drawn) {
        EXPECT_NE(pixel & 0xFFFFFF, 0xFF00FFu);
        background += (pixel & 0xFFFFFF) == 0xD4D0C8u;
    }
    // The margin alone holds side * side - size * size background pixels (228 for size 16), well
    // above 4 * side (88). The upper bound needs more than size pixels that are not background,
    // which shows something was drawn.
    EXPECT_GT(background, 4 * side);
    EXPECT_LT(background, side * side - size);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureDrawing,
                         testing::Values(PictureCase{IDB_OPEN_FOLDER, 16}, PictureCase{IDB_DISKETTE, 16},
                                         PictureCase{IDB_OPEN_FOLDER, 32}, PictureCase{IDB_DISKETTE, 24}));

struct BarCase {
    int width;
    COLORREF left;
};

class HeadingBarDrawing : public testing::TestWithParam<BarCase> {};

TEST_P(HeadingBarDrawing, LooksAsGradientFillDrewIt) {
    const int width = GetParam().width;
    const COLORREF left = GetParam().left;
    const int side = width + 8;
    Canvas ours(side, 20), system(side, 20);
    ASSERT_TRUE(ours.Valid() && system.Valid());

    RichDocument document;
    document.style.headingBarLeft = left;
    RichLayout layout;
    layout.headingBars.push_back(RECT{4, 7, 4 + width, 17});
    RichFonts fonts(8, 96);
    PaintRichLayout(ours.Dc(), document, fonts, layout, 3);  // scrolled 3 pixels down

    TRIVERTEX corners[2] = {};
    // TRIVERTEX channels are 16-bit. Shifting an 8-bit channel left by 8 fills the high byte, so
    // 128 becomes 0x8000. The right corner is white.
    corners[0] = {4, 4, static_cast<COLOR16>(GetRValue(left) << 8), static_cast<COLOR16>(GetGValue(left) << 8),
                  static_cast<COLOR16>(GetBValue(left) << 8), 0};
    corners[1] = {4 + width, 14, 0xff00, 0xff00, 0xff00, 0};
    GRADIENT_RECT span{0, 1};
    // GRADIENT_FILL_RECT_H varies the colour only from left to right, across the rectangle spanned
    // by vertices 0 and 1.
    ASSERT_TRUE(GradientFill(system.Dc(), corners, 2, &span, 1, GRADIENT_FILL_RECT_H));

    EXPECT_EQ(FirstDifference(ours.Pixels(), system.Pixels(), side), "");
}

// The cases run from a single column to 1000 columns, wider than the 256 levels a channel holds,
// with left colours whose channels differ.
INSTANTIATE_TEST_SUITE_P(Bars, HeadingBarDrawing,
                         testing::Values(BarCase{1, RGB(128, 128, 128)}, BarCase{7, RGB(128, 128, 128)},
                                         BarCase{300, RGB(128, 128, 128)}, BarCase{481, RGB(0, 64, 200)},
                                         BarCase{1000, RGB(250, 3, 128)}));

}  // namespace
