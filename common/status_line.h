#pragma once
#include <cstdint>
#include <string>

#include "win32/label.h"

// The status line of a copy job: every text goes to the panel (which paints
// it at once or with the frame), but the window's pending messages and the
// Escape key are looked at once per screen frame only. Each look costs the
// system a round trip or two, far more than copying a small file, and nobody
// sees more than one frame's worth.
class StatusLine {
public:
    explicit StatusLine(Label& panel) : panel_(panel) {}

    // Shows the text. Once a frame has passed since the last look, processes
    // the pending messages and, when escapeAsks, reads Escape. Throws EAbort
    // when closeRequested is (or became) true or the user confirms a cancel.
    void Show(const std::wstring& text, bool escapeAsks, const bool& closeRequested);
    // The next Show looks at messages and Escape whatever the time.
    void LookNextTime() { looked_ = false; }

private:
    Label& panel_;
    bool looked_ = false;
    uint64_t lastLook_ = 0;
};
