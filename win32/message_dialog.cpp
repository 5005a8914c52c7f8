#include "win32/message_dialog.h"

#include <windows.h>

// Provisional: the system message box for the button sets it knows.
Answer RunMessageDialog(const MessageBoxArgs& args) {
    UINT type = MB_OK;
    switch (args.kind) {
        case MessageKind::Information: type |= MB_ICONINFORMATION; break;
        case MessageKind::Confirmation: type |= MB_ICONQUESTION; break;
        case MessageKind::Warning: type |= MB_ICONWARNING; break;
        case MessageKind::Error: type |= MB_ICONERROR; break;
    }
    return static_cast<Answer>(MessageBoxW(GetActiveWindow(), args.text.c_str(), L"Vantorel", type));
}
