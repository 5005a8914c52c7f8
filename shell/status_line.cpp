#include "shell/status_line.h"

#include "common/abort.h"
#include "win32/cancel.h"
#include "win32/message_loop.h"

std::wstring ProgressText(const CopyCounters& counters, const std::wstring& path, const TextWidthFunction& textWidth,
                          int panelWidth, const wchar_t* verb) {
    std::wstring prefix = std::to_wstring(counters.files) + L" files, " + std::to_wstring(counters.dirs) + L" dirs, " +
                          FormatByteSize(5, static_cast<double>(counters.bytes)) + L"   " + verb;
    if (!textWidth) return prefix + StripTrailingBackslash(path);
    const int room = panelWidth - textWidth(prefix) - 10;
    return prefix + ShortenPathToWidth(textWidth, path, room);
}

namespace {
constexpr wchar_t kCopying[] = L"Copying: ";
}  // namespace

void StatusLine::Restart() {
    painted_ = false;
    looked_ = false;
    held_ = false;
}

void StatusLine::Step(const std::wstring& text) { Show(text); }

void StatusLine::ClosingStep(const std::wstring& text) {
    held_ = false;
    Paint(text);
    // The window answers, but asks nothing: the closing steps run to their end.
    ProcessPendingMessages();
}

void StatusLine::FileStarting(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name,
                              int64_t size) {
    if (size < kQuickCopyBytes) {
        QuickFile(counters, folder, name, kCopying);
        return;
    }
    held_ = false;
    Show(FileText(counters, folder + name, kCopying));
}

void StatusLine::FileUnchanged(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) {
    QuickFile(counters, folder, name, L"Unchanged: ");
}

void StatusLine::FileDeciding(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) {
    QuickFile(counters, folder, name, L"Counting: ");
}

void StatusLine::Totals(const CopyTotals& totals) { totals_ = totals; }

void StatusLine::QuickFile(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name,
                           const wchar_t* verb) {
    if (!FrameDue()) {
        // Nobody would see this text: keep what builds it.
        held_ = true;
        heldCounters_ = counters;
        heldPath_.assign(folder).append(name);
        heldVerb_ = verb;
        return;
    }
    held_ = false;
    Show(FileText(counters, folder + name, verb));
}

void StatusLine::FileCopying(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) {
    Show(FileText(counters, folder + name, kCopying));
}

void StatusLine::CatchUp() {
    if (!held_) return;
    held_ = false;
    Show(FileText(heldCounters_, heldPath_, heldVerb_));
}

std::wstring StatusLine::FileText(const CopyCounters& counters, const std::wstring& path, const wchar_t* verb) const {
    return ProgressText(counters, path, [this](const std::wstring& text) { return panel_.TextWidth(text); },
                        panel_.Width(), verb);
}

void StatusLine::Paint(const std::wstring& text) {
    panel_.ShowText(text);
    painted_ = true;
    lastPaint_ = clock_();
}

bool StatusLine::FrameDue() const { return !painted_ || clock_() - lastPaint_ >= kFrameMicroseconds; }

void StatusLine::Show(const std::wstring& text) {
    Paint(text);
    Look(lastPaint_);
}

void StatusLine::Waiting() {
    // The held text is due by now; else only the window's messages and Escape.
    if (held_ && FrameDue())
        CatchUp();
    else
        Look(clock_());
}

void StatusLine::Look(uint64_t now) {
    if (closeRequested_) throw EAbort();
    if (looked_ && now - lastLook_ < kFrameMicroseconds) return;
    looked_ = true;
    lastLook_ = now;
    // Messages first: an Escape typed into the window since the last look
    // is in the queue.
    CurrentCancelPlatform().processMessages();
    if (closeRequested_ || (escapeAsks_ && UserWantsToCancel(L"", ask_))) throw EAbort();
}
