#pragma once
#include <windows.h>

#include <string>

struct LabelArgs {
    int id = 0;
    std::wstring text;
    bool bold = false;
    bool sunken = false;  // a status panel: lowered edge, text centred vertically
};

// Static text on the window's face colour ("&" shows as itself); a view.
class Label {
public:
    Label() = default;
    Label(HWND parent, const LabelArgs& args);

    HWND Handle() const { return hwnd_; }
    std::wstring Text() const;
    void SetText(const std::wstring& text);
    // Pixel width of the label and of a text in the label's font.
    int Width() const;
    int TextWidth(const std::wstring& text) const;

private:
    HWND hwnd_ = nullptr;
};
