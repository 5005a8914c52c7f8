#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32/answers.h"

// Every message box of the program goes through ShowMessageBox, so that tests
// can answer prompts by script and read the texts they were shown.

enum class MessageKind { Information, Confirmation, Warning, Error };

struct MessageBoxArgs {
    MessageKind kind = MessageKind::Information;
    std::wstring text;
    std::vector<Answer> buttons{Answer::Ok};   // in the order they stand
    std::optional<Answer> defaultButton;       // none: no default button
    std::optional<Answer> cancelButton;        // what Escape and the close box answer
    int timeoutSeconds = 0;                    // 0: no countdown
};

Answer ShowMessageBox(const MessageBoxArgs& args);

// A box with only OK, which Enter, Escape and the close box all answer; with
// a time-out it counts down and answers OK by itself.
void ShowOkBox(MessageKind kind, const std::wstring& text, int timeoutSeconds = 0);

// A handler answers instead of the real box (tests, unattended runs); an
// empty handler brings the real box back. Returns the handler it replaces.
using MessageBoxHandler = std::function<Answer(const MessageBoxArgs&)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
