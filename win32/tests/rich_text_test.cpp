/*
 * Lays a RichDocument out on a memory DC with RichFonts at a given DPI and inspects the resulting
 * RichLayout. The layout holds positioned word fragments with text, boxes, colours and link keys,
 * plus heading bars, bullets and a total height. LinkAt maps a point back to the key of the link
 * under it, or to "" when there is none. Positions are compared with design distances of 30 and
 * 200 scaled by Scale or ScaleToDpi.
 */
#include <gtest/gtest.h>

#include "win32/dpi.h"
#include "win32/rich_text.h"
#include "win32/ui_metrics.h"

namespace {

// A memory DC is enough to lay text out.
class RichTextTest : public testing::Test {
protected:
    // The fonts use size 8 at the screen DPI. Members are initialised in declaration order, so dc_
    // exists before fonts_.
    RichTextTest() : dc_(CreateCompatibleDC(nullptr)), fonts_(8, ScreenDpi()) {}
    ~RichTextTest() override { DeleteDC(dc_); }
    RichLayout Lay(const RichDocument& document, int width) {
        return LayoutRichDocument(dc_, document, fonts_, width);
    }
    HDC dc_;
    RichFonts fonts_;
};

// A heading, then a bullet holding the link "help", then an empty paragraph, then a bullet whose
// link "product" is followed by a tab.
RichDocument Sample() {
    RichDocument doc;
    doc.blocks.push_back(RichBlock{RichBlockKind::Heading, {RichRun{L"Heading"}}});
    doc.blocks.push_back(RichBlock{RichBlockKind::Bullet,
                                   {RichRun{L"run in "}, RichRun{L"batch", false, kRichDefaultColour, "help"},
                                    RichRun{L" mode"}}});
    doc.blocks.push_back(RichBlock{RichBlockKind::Paragraph, {}});
    doc.blocks.push_back(RichBlock{RichBlockKind::Bullet,
                                   {RichRun{L"Product", false, kRichDefaultColour, "product"},
                                    RichRun{L"\tdescription"}}});
    return doc;
}

// Runs are split into word fragments, so lookups use pieces such as "run " and "mode" rather than
// whole runs. The first exact match wins.
const RichFragment* FindFragment(const RichLayout& layout, const std::wstring& text) {
    for (const RichFragment& f : layout.fragments) {
        if (f.text == text) return &f;
    }
    return nullptr;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST_F(RichTextTest, LinksReportTheirKeysAndPlainTextNone) {
    RichLayout layout = Lay(Sample(), Scale(480));
    const RichFragment* batch = FindFragment(layout, L"batch");
    const RichFragment* product = FindFragment(layout, L"Product");
    const RichFragment* mode = FindFragment(layout, L"mode");
    ASSERT_TRUE(batch && product && mode);
    EXPECT_EQ(LinkAt(layout, Centre(batch->box)), "help");
    EXPECT_EQ(LinkAt(layout, Centre(product->box)), "product");
    EXPECT_EQ(LinkAt(layout, Centre(mode->box)), "");
    // Near the right edge on the batch line no fragment lies under the point, and neither does a
    // negative point.
    EXPECT_EQ(LinkAt(layout, POINT{Scale(480) - 2, Centre(batch->box).y}), "");
    EXPECT_EQ(LinkAt(layout, POINT{-5, -5}), "");
    EXPECT_EQ(batch->colour, RGB(0, 0, 255));
}

TEST_F(RichTextTest, BulletsIndentTabStopAndHeadingBar) {
    RichLayout layout = Lay(Sample(), Scale(480));
    // Bullet text starts at 30 design pixels, and the tab moves "description" to 200.
    EXPECT_EQ(FindFragment(layout, L"run ")->box.left, Scale(30));
    EXPECT_EQ(FindFragment(layout, L"Product")->box.left, Scale(30));
    EXPECT_EQ(FindFragment(layout, L"description")->box.left, Scale(200));
    ASSERT_EQ(layout.headingBars.size(), 1u);
    EXPECT_EQ(layout.bullets.size(), 2u);
    const RichFragment* heading = FindFragment(layout, L"Heading");
    EXPECT_TRUE(heading->bold);
    EXPECT_EQ(heading->colour, RGB(255, 255, 255));
    EXPECT_GE(heading->box.top, layout.headingBars[0].top);
    EXPECT_LE(heading->box.bottom, layout.headingBars[0].bottom);
    // The empty line takes a line of its own.
    EXPECT_GT(FindFragment(layout, L"Product")->box.top - FindFragment(layout, L"run ")->box.top,
              (heading->box.bottom - heading->box.top) * 3 / 2);
}

// A window on a monitor of another scale lays its text out at that DPI:
// fonts and distances alike, whatever this screen's DPI is.
TEST_F(RichTextTest, DistancesAndFontsFollowTheFontsDpi) {
    struct Case { int dpi; int fontHeight; };
    // An 8-point font is 8 * dpi / 72 pixels, rounded: 10.67 gives 11 at 96, 13.33 gives 13 at
    // 120, 16 at 144, and 21.33 gives 21 at 192.
    for (Case c : {Case{96, 11}, Case{120, 13}, Case{144, 16}, Case{192, 21}}) {
        RichFonts fonts(8, c.dpi);
        RichLayout layout = LayoutRichDocument(dc_, Sample(), fonts, ScaleToDpi(480, c.dpi));
        EXPECT_EQ(FindFragment(layout, L"run ")->box.left, ScaleToDpi(30, c.dpi)) << c.dpi;
        EXPECT_EQ(FindFragment(layout, L"description")->box.left, ScaleToDpi(200, c.dpi)) << c.dpi;
        LOGFONTW font{};
        // A negative lfHeight gives the character height, so its negation is compared.
        GetObjectW(fonts.Get(false, false), sizeof(font), &font);
        EXPECT_EQ(-font.lfHeight, c.fontHeight) << c.dpi;
    }
}

TEST_F(RichTextTest, NarrowWidthWrapsWordsInsideTheRightEdge) {
    RichDocument doc;
    doc.blocks.push_back(RichBlock{RichBlockKind::Paragraph,
                                   {RichRun{L"Vantorel uses the shadow copy service to read files that are in use."}}});
    RichLayout wide = Lay(doc, Scale(2000));
    RichLayout narrow = Lay(doc, Scale(120));
    EXPECT_GT(narrow.height, wide.height);
    int lines = 0, lastTop = -1;
    for (const RichFragment& f : narrow.fragments) {
        // A new line is counted each time a fragment's top changes.
        if (f.box.top != lastTop) ++lines, lastTop = f.box.top;
        // Only a word wider than the whole line may stick out.
        if (f.box.left > Scale(4)) {
            EXPECT_LE(f.box.right, Scale(120) - Scale(4)) << std::string(f.text.begin(), f.text.end());
        }
    }
    EXPECT_GE(lines, 3);
    std::wstring joined;
    for (const RichFragment& f : narrow.fragments) joined += f.text;
    EXPECT_EQ(joined, doc.blocks[0].runs[0].text);  // no text lost or doubled
}

TEST_F(RichTextTest, ShadowAddsRoomBelowEachLine) {
    RichDocument plain;
    plain.blocks.push_back(RichBlock{RichBlockKind::Paragraph, {RichRun{L"Welcome", true}}});
    RichDocument shadowed = plain;
    shadowed.style.shadow = true;
    // The width 400 is unscaled. One shadowed line adds Scale(2) to the height.
    EXPECT_EQ(Lay(shadowed, 400).height - Lay(plain, 400).height, Scale(2));
}

}  // namespace
