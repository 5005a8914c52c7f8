#pragma once
#include <functional>
#include <memory>
#include <string>

#include "win32/rich_text.h"
#include "win32/window.h"

struct RichLabelArgs {
    int id = 0;
    RichDocument document;
    bool scrolls = false;  // a vertical scroll bar appears when the text is taller than the label
    // Called when the mouse button goes down on a link, with the link's key.
    std::function<void(const std::string& key)> onAnchorClick;
};

// A label that shows a RichDocument, with clickable links.
class RichLabel : public Window {
public:
    void Create(HWND parent, const RichLabelArgs& args);
    // Lays the text out again with fonts and distances for another DPI.
    void SetDpi(int dpi);
    int Dpi() const { return fonts_->Dpi(); }
    // Height the text needs at the given width.
    int ContentHeight(int width) const;
    const RichLayout& Layout() const { return layout_; }
    int ScrollPosition() const { return scrollY_; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Relayout();
    void ScrollTo(int y);
    void Paint();
    std::string LinkAtClientPoint(LPARAM lParam) const;

    RichLabelArgs args_;
    std::unique_ptr<RichFonts> fonts_;
    RichLayout layout_;
    int scrollY_ = 0;
};
