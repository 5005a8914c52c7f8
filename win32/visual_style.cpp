#include "win32/visual_style.h"

#include "win32/system_library.h"

namespace {

using OpenThemeDataFunction = void*(WINAPI*)(HWND, LPCWSTR);
using CloseThemeDataFunction = HRESULT(WINAPI*)(void*);
using DrawThemeBackgroundFunction = HRESULT(WINAPI*)(void*, HDC, int, int, const RECT*, const RECT*);
using PartiallyTransparentFunction = BOOL(WINAPI*)(void*, int, int);
using DrawParentBackgroundFunction = HRESULT(WINAPI*)(HWND, HDC, const RECT*);

struct ThemeLibrary {
    OpenThemeDataFunction open = nullptr;
    CloseThemeDataFunction close = nullptr;
    DrawThemeBackgroundFunction draw = nullptr;
    PartiallyTransparentFunction partiallyTransparent = nullptr;
    DrawParentBackgroundFunction drawParent = nullptr;
    bool Complete() const { return open && close && draw && partiallyTransparent && drawParent; }
};

template <typename Function>
Function Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loaded once and kept: the themed controls of comctl32 hold it loaded anyway.
const ThemeLibrary& Library() {
    static const ThemeLibrary library = [] {
        ThemeLibrary found;
        HMODULE module = LoadSystemLibrary(L"uxtheme.dll");
        if (!module) return found;
        found.open = Entry<OpenThemeDataFunction>(module, "OpenThemeData");
        found.close = Entry<CloseThemeDataFunction>(module, "CloseThemeData");
        found.draw = Entry<DrawThemeBackgroundFunction>(module, "DrawThemeBackground");
        found.partiallyTransparent = Entry<PartiallyTransparentFunction>(module, "IsThemeBackgroundPartiallyTransparent");
        found.drawParent = Entry<DrawParentBackgroundFunction>(module, "DrawThemeParentBackground");
        return found;
    }();
    return library;
}

}  // namespace

VisualStyle::VisualStyle(HWND window, const wchar_t* classList) : window_(window), classList_(classList) {
    Reopen();
}

VisualStyle::~VisualStyle() { Close(); }

void VisualStyle::Close() {
    if (theme_) Library().close(theme_);
    theme_ = nullptr;
}

void VisualStyle::Reopen() {
    Close();
    // Null when styles are off, or for a process whose controls are the
    // classic ones (no common controls 6 in its manifest).
    if (Library().Complete() && window_) theme_ = Library().open(window_, classList_);
}

bool VisualStyle::DrawBackground(HDC dc, int part, int state, const RECT& rect) const {
    if (!theme_) return false;
    const ThemeLibrary& library = Library();
    if (library.partiallyTransparent(theme_, part, state)) library.drawParent(window_, dc, &rect);
    return SUCCEEDED(library.draw(theme_, dc, part, state, &rect, nullptr));
}
