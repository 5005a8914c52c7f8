#pragma once
#include <windows.h>

#include <string>

// Creates a child control with the window font; throws when the system refuses.
HWND CreateChildControl(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style,
                        DWORD exStyle, int id, HFONT font);

std::wstring WindowText(HWND hwnd);

// WM_NEXTDLGCTL for a window that is no dialog but runs IsDialogMessage:
// moves the focus as the dialog manager asks.
void MoveDialogFocus(HWND window, WPARAM wParam, LPARAM lParam);

// Pixel width of a text in the control's own font.
int TextWidthInControl(HWND control, const std::wstring& text);

// Size of the control's caption as it shows it in its own font, an "&"
// marking the access key rather than showing.
SIZE CaptionSizeInControl(HWND control);
