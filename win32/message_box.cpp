#include "win32/message_box.h"

#include <utility>

#include "win32/message_dialog.h"

namespace {
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}
}  // namespace

Answer ShowMessageBox(const MessageBoxArgs& args) {
    if (Handler()) return Handler()(args);
    return RunMessageDialog(args);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return std::exchange(Handler(), std::move(handler)); }

void ShowOkBox(MessageKind kind, const std::wstring& text, int timeoutSeconds) {
    MessageBoxArgs box;
    box.kind = kind;
    box.text = text;
    box.buttons = {Answer::Ok};
    box.defaultButton = Answer::Ok;
    box.cancelButton = Answer::Ok;
    box.timeoutSeconds = timeoutSeconds;
    ShowMessageBox(box);
}
