#include "win32/guarded_call.h"

#include <windows.h>

#include "common/abort.h"
#include "common/text.h"
#include "win32/message_box.h"

void ReportException(std::exception_ptr error) noexcept {
    try {
        try {
            std::rethrow_exception(error);
        } catch (const EAbort&) {
            return;
        } catch (const std::exception& e) {
            ShowOkBox(MessageKind::Error, AnsiToWide(e.what()));
        } catch (...) {
            ShowOkBox(MessageKind::Error, L"Unknown error");
        }
    } catch (...) {
        // Showing the error failed as well; nothing more can be done here.
        MessageBeep(MB_ICONERROR);
    }
}
