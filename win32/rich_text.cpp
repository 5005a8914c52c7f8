#include "win32/rich_text.h"

#include <algorithm>

#include "win32/dpi.h"
#include "win32/ui_metrics.h"

namespace {

// Words keep their trailing blanks, so a line break falls after a blank.
std::vector<std::wstring> SplitWords(const std::wstring& text) {
    std::vector<std::wstring> words;
    std::wstring current;
    for (wchar_t c : text) {
        if (c == L'\t') {
            if (!current.empty()) words.push_back(current);
            words.push_back(L"\t");
            current.clear();
            continue;
        }
        if (c != L' ' && !current.empty() && current.back() == L' ') {
            words.push_back(current);
            current.clear();
        }
        current += c;
    }
    if (!current.empty()) words.push_back(current);
    return words;
}

BYTE Between(BYTE from, BYTE to, int position, int length) {
    return static_cast<BYTE>((from * (length - position) + to * position) / length);
}

// A bar from `left` at its left edge to white at its right, a column of one
// colour at a time, as GradientFill draws it; in GDI alone, so the program
// imports no library beyond the system's known ones. Neighbouring columns
// of one colour are filled together.
void FillGradientToWhite(HDC dc, const RECT& bar, COLORREF left) {
    const int length = bar.right - bar.left;
    if (length <= 0 || bar.bottom <= bar.top) return;
    auto colourAt = [&](int position) {
        return RGB(Between(GetRValue(left), 255, position, length), Between(GetGValue(left), 255, position, length),
                   Between(GetBValue(left), 255, position, length));
    };
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
    const COLORREF oldColour = GetDCBrushColor(dc);
    int start = 0;
    COLORREF colour = colourAt(0);
    for (int position = 1; position <= length; ++position) {
        const COLORREF next = position < length ? colourAt(position) : CLR_INVALID;
        if (next == colour) continue;
        SetDCBrushColor(dc, colour);
        const RECT columns{bar.left + start, bar.top, bar.left + position, bar.bottom};
        FillRect(dc, &columns, brush);
        start = position;
        colour = next;
    }
    SetDCBrushColor(dc, oldColour);
}

int LineHeight(HDC dc, const RichFonts& fonts) {
    HGDIOBJ old = SelectObject(dc, fonts.Get(true, false));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    return tm.tmHeight;
}

}  // namespace

RichFonts::RichFonts(int points, int dpi) : dpi_(dpi) {
    for (int i = 0; i < 4; ++i) {
        const LOGFONTW lf = WindowFontDescription(points, (i & 1) != 0, (i & 2) != 0, dpi);
        fonts_[i].Reset(CreateFontIndirectW(&lf));
    }
}

int RichFonts::Scale(int designPixels) const { return ScaleToDpi(designPixels, dpi_); }

HFONT RichFonts::Get(bool bold, bool underline) const {
    return static_cast<HFONT>(fonts_[(bold ? 1 : 0) | (underline ? 2 : 0)].Get());
}

RichLayout LayoutRichDocument(HDC dc, const RichDocument& document, const RichFonts& fonts, int width) {
    const RichStyle& style = document.style;
    RichLayout layout;
    const int lineHeight = LineHeight(dc, fonts) + (style.shadow ? fonts.Scale(2) : 0);
    const int margin = fonts.Scale(style.margin);
    int y = margin;

    for (const RichBlock& block : document.blocks) {
        const bool bullet = block.kind == RichBlockKind::Bullet;
        const bool heading = block.kind == RichBlockKind::Heading;
        const int lineStart = bullet ? fonts.Scale(style.bulletIndent) : heading ? margin + fonts.Scale(4) : margin;
        const int right = std::max(width - margin, lineStart + 1);
        int x = lineStart;
        const int blockTop = y;

        if (bullet) layout.bullets.push_back(POINT{lineStart - fonts.Scale(12), y + lineHeight / 2});
        for (const RichRun& run : block.runs) {
            const bool isLink = !run.link.empty();
            HGDIOBJ old = SelectObject(dc, fonts.Get(run.bold || heading, isLink));
            for (const std::wstring& word : SplitWords(run.text)) {
                if (word == L"\t") {
                    const int stop = fonts.Scale(style.tabStop);
                    x = x < stop ? stop : x + fonts.Scale(8);
                    continue;
                }
                SIZE size{};
                GetTextExtentPoint32W(dc, word.c_str(), static_cast<int>(word.size()), &size);
                if (x + size.cx > right && x > lineStart) {
                    x = lineStart;
                    y += lineHeight;
                }
                RichFragment fragment;
                fragment.box = RECT{x, y, x + size.cx, y + lineHeight};
                fragment.text = word;
                fragment.bold = run.bold || heading;
                fragment.colour = isLink ? style.linkColour : heading ? style.headingTextColour : run.colour;
                fragment.link = run.link;
                layout.fragments.push_back(std::move(fragment));
                x += size.cx;
            }
            SelectObject(dc, old);
        }
        y += lineHeight;
        if (heading) layout.headingBars.push_back(RECT{margin, blockTop, std::max(width - margin, margin), y});
    }
    layout.height = y + margin;
    return layout;
}

void PaintRichLayout(HDC dc, const RichDocument& document, const RichFonts& fonts, const RichLayout& layout,
                     int offsetY) {
    const RichStyle& style = document.style;
    for (RECT bar : layout.headingBars) {
        OffsetRect(&bar, 0, -offsetY);
        FillGradientToWhite(dc, bar, style.headingBarLeft);
    }
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOWTEXT));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const int radius = std::max(2, fonts.Scale(3));
    for (POINT dot : layout.bullets) {
        dot.y -= offsetY;
        Ellipse(dc, dot.x - radius, dot.y - radius, dot.x + radius, dot.y + radius);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);

    SetBkMode(dc, TRANSPARENT);
    const int shadow = style.shadow ? fonts.Scale(2) : 0;
    for (const RichFragment& fragment : layout.fragments) {
        HGDIOBJ old = SelectObject(dc, fonts.Get(fragment.bold, !fragment.link.empty()));
        const int x = fragment.box.left;
        const int y = fragment.box.top - offsetY;
        const int length = static_cast<int>(fragment.text.size());
        if (shadow) {
            SetTextColor(dc, RGB(160, 160, 160));
            TextOutW(dc, x + shadow, y + shadow, fragment.text.c_str(), length);
        }
        SetTextColor(dc, fragment.colour == kRichDefaultColour ? GetSysColor(COLOR_WINDOWTEXT) : fragment.colour);
        TextOutW(dc, x, y, fragment.text.c_str(), length);
        SelectObject(dc, old);
    }
}

std::string LinkAt(const RichLayout& layout, POINT point) {
    for (const RichFragment& fragment : layout.fragments) {
        if (!fragment.link.empty() && PtInRect(&fragment.box, point)) return fragment.link;
    }
    return {};
}
