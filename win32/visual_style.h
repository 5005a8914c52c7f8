#pragma once
#include <windows.h>

// The system's visual style for the controls the program draws itself (the
// Copy button, the browse buttons), so they look like the system's own
// beside them. Where styles are off or unknown (the classic look, XP
// without them) Draw says no and the caller draws the classic frame.
// uxtheme.dll is loaded from the system folder by its full path, on first use.
class VisualStyle {
public:
    // classList: the theme class, "BUTTON" or "TOOLBAR".
    VisualStyle(HWND window, const wchar_t* classList);
    ~VisualStyle();
    VisualStyle(const VisualStyle&) = delete;
    VisualStyle& operator=(const VisualStyle&) = delete;

    // Opens the style again: the theme or the window's DPI changed.
    void Reopen();
    // Draws the part's background in the state; false when there is no style.
    bool DrawBackground(HDC dc, int part, int state, const RECT& rect) const;

private:
    void Close();

    HWND window_;
    const wchar_t* classList_;
    void* theme_ = nullptr;
};

// Parts and states of the theme classes used here (vssym32.h).
constexpr int kStylePushButton = 1;  // BUTTON: BP_PUSHBUTTON
enum PushButtonState { kPushNormal = 1, kPushHot, kPushPressed, kPushDisabled, kPushDefaulted };
constexpr int kStyleToolbarButton = 1;  // TOOLBAR: TP_BUTTON
enum ToolbarButtonState { kToolbarNormal = 1, kToolbarHot, kToolbarPressed, kToolbarDisabled };
