#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "win32/handles.h"

// A small rich-text model for the banner and the info panel: blocks of runs
// with bold, colour and links; bullets, grey-to-white heading bars and one
// tab stop. Laid out against a device context into positioned fragments.

constexpr COLORREF kRichDefaultColour = CLR_INVALID;  // the system's text colour

struct RichRun {
    std::wstring text;  // "\t" jumps to the tab stop
    bool bold = false;
    COLORREF colour = kRichDefaultColour;
    std::string link;   // key reported when clicked; empty: no link
};

enum class RichBlockKind { Paragraph, Heading, Bullet };

struct RichBlock {
    RichBlockKind kind = RichBlockKind::Paragraph;
    std::vector<RichRun> runs;  // none: an empty line
};

struct RichStyle {  // distances in pixels at 96 dpi
    int points = 8;
    bool shadow = false;       // grey shadow offset by 2 pixels
    int margin = 4;
    int bulletIndent = 30;
    int tabStop = 200;
    COLORREF linkColour = RGB(0, 0, 255);
    COLORREF headingTextColour = RGB(255, 255, 255);
    COLORREF headingBarLeft = RGB(128, 128, 128);
};

struct RichDocument {
    RichStyle style;
    std::vector<RichBlock> blocks;
};

// The fonts a document is drawn with at one DPI: plain, bold, and both
// underlined for links. The document's distances are scaled to that DPI too.
class RichFonts {
public:
    RichFonts(int points, int dpi);
    HFONT Get(bool bold, bool underline) const;
    int Dpi() const { return dpi_; }
    int Scale(int designPixels) const;

private:
    int dpi_;
    UniqueGdiObject fonts_[4];
};

struct RichFragment {
    RECT box;
    std::wstring text;
    bool bold = false;
    COLORREF colour = kRichDefaultColour;
    std::string link;
};

struct RichLayout {
    std::vector<RichFragment> fragments;
    std::vector<RECT> headingBars;
    std::vector<POINT> bullets;  // centre of each bullet dot
    int height = 0;
};

RichLayout LayoutRichDocument(HDC dc, const RichDocument& document, const RichFonts& fonts, int width);
void PaintRichLayout(HDC dc, const RichDocument& document, const RichFonts& fonts, const RichLayout& layout,
                     int offsetY);
// The key of the link under the point; empty when there is none.
std::string LinkAt(const RichLayout& layout, POINT point);
