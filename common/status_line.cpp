#include "common/status_line.h"

#include "common/abort.h"
#include "win32/cancel.h"

void StatusLine::Show(const std::wstring& text, bool escapeAsks, const bool& closeRequested) {
    // Painted now, except the text of a quick copy, which may wait for the frame.
    panel_.ShowText(text);
    if (closeRequested) throw EAbort();
    // The panel's clock, so that tests move both with one hand.
    const uint64_t now = panel_.PaintClock()();
    if (looked_ && now - lastLook_ < PaintPacer::kFrameMicroseconds) return;
    looked_ = true;
    lastLook_ = now;
    // Messages first: an Escape typed into the window since the last look
    // is in the queue.
    CurrentCancelPlatform().processMessages();
    if (closeRequested || (escapeAsks && UserWantsToCancel(L""))) throw EAbort();
}
