#pragma once
#include "win32/message_box.h"

// The real, modal message box: centred on the screen, Unicode text, our own
// buttons (All, No to All, Yes to All included) and an optional countdown.
Answer RunMessageDialog(const MessageBoxArgs& args);
