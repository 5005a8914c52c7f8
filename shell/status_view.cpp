/*
 * Wraps a Label in four callbacks that capture it by reference, so the Label must outlive the
 * view.
 */
#include "shell/status_view.h"

ProgressView StatusPanelView(Label& panel) {
    return {[&panel](const std::wstring& text) { return panel.TextWidth(text); },
            [&panel] { return panel.Width(); },
            [&panel] { panel.LetNextTextWait(); },
            [&panel] { return panel.FrameDue(); }};
}
