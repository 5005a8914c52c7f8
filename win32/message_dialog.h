#pragma once
#include "win32/message_box.h"

// How the box is built, for the programs that find and press it from outside
// (the tests): its window class, the ids of its text and countdown lines, and
// each button's id, base + answer code.
inline constexpr wchar_t kMessageDialogClass[] = L"VantorelMessageDialog";
inline constexpr int kMessageDialogTextId = 20;
inline constexpr int kMessageDialogCountdownId = 22;
inline constexpr int kMessageDialogButtonIdBase = 100;

// The real, modal message box: centred on the screen, Unicode text, our own
// buttons (All, No to All, Yes to All included) and an optional countdown.
Answer RunMessageDialog(const MessageBoxArgs& args);
