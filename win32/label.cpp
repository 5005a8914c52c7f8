#include "win32/label.h"

#include "win32/child_window.h"
#include "win32/ui_metrics.h"

Label::Label(HWND parent, const LabelArgs& args) {
    hwnd_ = CreateChildControl(parent, L"STATIC", args.text, SS_LEFT | (args.accessKey ? 0 : SS_NOPREFIX), 0, args.id,
                               args.bold ? BoldWindowFont() : WindowFont());
}
