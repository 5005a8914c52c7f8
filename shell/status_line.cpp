/*
 * Builds and paces the status text of a copy job. Free functions format the counts, using
 * CountersText before the totals are known and TotalsText after, and join them with a verb and a
 * path shortened to the panel's pixel width. StatusLine sends each event through Show, which
 * paints and then calls Look; Look handles window messages and Escape at most once a frame and
 * throws EAbort on a close request or a confirmed cancel. Quick, unchanged and counted files go
 * through QuickFile, which paints only when a frame is due and otherwise keeps what builds the
 * text, so that CatchUp or Waiting can paint it later. FileText also feeds the meter, so the bar
 * moves only when a text is built.
 */
#include "shell/status_line.h"

#include "common/abort.h"
#include "common/time_left.h"
#include "win32/cancel.h"
#include "win32/message_loop.h"

std::wstring CountersText(const CopyCounters& counters) {
    return std::to_wstring(counters.files) + L" files, " + std::to_wstring(counters.dirs) + L" dirs, " +
           FormatByteSize(5, static_cast<double>(counters.bytes));
}

std::wstring TotalsText(const CopyCounters& counters, const CopyTotals& totals, std::optional<double> secondsLeft) {
    auto count = [](int64_t n) { return FormatSignificant(1, static_cast<double>(n)); };
    std::wstring done = FormatByteSize(3, static_cast<double>(counters.bytes));
    const std::wstring all = FormatByteSize(3, static_cast<double>(totals.bytes));
    // "1.2 of 4.5 GB": one unit where both have it.
    const size_t unit = done.rfind(L' ');
    // Example: done "1.2 GB", all "4.5 GB": unit is 3, the tail " GB" matches the end of all, and
    // done becomes "1.2". With "900 MB" of "4.5 GB" the tails differ and both keep their units. A
    // done with no blank is left whole.
    if (unit != std::wstring::npos && all.size() >= done.size() - unit &&
        all.compare(all.size() - (done.size() - unit), std::wstring::npos, done, unit) == 0)
        done.resize(unit);
    std::wstring text = count(counters.files) + L" of " + count(totals.files) + L" files, " + done + L" of " + all;
    // Without an estimate the text ends at the sizes.
    if (secondsLeft) text += L", " + TimeLeftText(*secondsLeft);
    return text;
}

std::wstring ProgressText(const std::wstring& counts, const std::wstring& path, const TextWidthFunction& textWidth,
                          int panelWidth, const wchar_t* verb) {
    const std::wstring prefix = counts + L"   " + verb;
    // With no width function, nothing is measured: only the trailing backslash is dropped.
    if (!textWidth) return prefix + StripTrailingBackslash(path);
    // Example: panel 600, prefix 250 wide, so 340 pixels are left for the path. The 10 is kept
    // free at the end.
    const int room = panelWidth - textWidth(prefix) - 10;
    return prefix + ShortenPathToWidth(textWidth, path, room);
}

namespace {
constexpr wchar_t kCopying[] = L"Copying: ";
}  // namespace

// Clearing painted_ and looked_ makes FrameDue true and stops Look from skipping. Clearing held_
// keeps a held file of the last job from being shown in this one.
void StatusLine::Restart() {
    painted_ = false;
    looked_ = false;
    held_ = false;
    meter_.Start();
}

void StatusLine::Step(const std::wstring& text) { Show(text); }

// Paints without Look, so neither a close request nor Escape can throw here. held_ is cleared so
// that a later CatchUp cannot paint an older file over this step.
void StatusLine::ClosingStep(const std::wstring& text) {
    held_ = false;
    Paint(text);
    // The window answers, but asks nothing: the closing steps run to their end.
    ProcessPendingMessages();
}

void StatusLine::FileStarting(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name,
                              int64_t size) {
    // Example: a 100 KB file goes to QuickFile. A 1 MB file is painted now, before its copy
    // begins, and replaces any held text.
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

void StatusLine::Totals(const CopyTotals& totals) { meter_.Totals(totals); }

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

// Paints the held text with the counters saved at hold time. Show then looks, so this call can
// throw EAbort.
void StatusLine::CatchUp() {
    if (!held_) return;
    held_ = false;
    Show(FileText(heldCounters_, heldPath_, heldVerb_));
}

std::wstring StatusLine::FileText(const CopyCounters& counters, const std::wstring& path, const wchar_t* verb) {
    // Built only to be painted: the bar moves with the text.
    meter_.Progress(counters);
    // Once the meter knows the totals, the "x of y" form with time left replaces the bare counts.
    const std::optional<CopyTotals>& totals = meter_.KnownTotals();
    const std::wstring counts = totals ? TotalsText(counters, *totals, meter_.SecondsLeft()) : CountersText(counters);
    return ProgressText(counts, path, [this](const std::wstring& text) { return panel_.TextWidth(text); },
                        panel_.Width(), verb);
}

// Setting lastPaint_ here is what FrameDue measures from.
void StatusLine::Paint(const std::wstring& text) {
    panel_.ShowText(text);
    painted_ = true;
    lastPaint_ = clock_();
}

// Before the first paint of a job, a frame is always due.
bool StatusLine::FrameDue() const { return !painted_ || clock_() - lastPaint_ >= kFrameMicroseconds; }

void StatusLine::Show(const std::wstring& text) {
    Paint(text);
    // Passes the paint's own time, so the look needs no second clock read.
    Look(lastPaint_);
}

// Either path reaches Look: CatchUp does so through Show. A close request or Escape is therefore
// still seen while the job waits.
void StatusLine::Waiting() {
    // The held text is due by now; else only the window's messages and Escape.
    if (held_ && FrameDue())
        CatchUp();
    else
        Look(clock_());
}

void StatusLine::Look(uint64_t now) {
    // Checked before the frame test, so a close request ends the job at once, even inside a frame.
    if (closeRequested_) throw EAbort();
    if (looked_ && now - lastLook_ < kFrameMicroseconds) return;
    looked_ = true;
    lastLook_ = now;
    // Messages first: an Escape typed into the window since the last look
    // is in the queue.
    CurrentCancelPlatform().processMessages();
    // Checked again because handling the messages may have set closeRequested_. Escape asks only
    // when escapeAsks_ is on.
    if (closeRequested_ || (escapeAsks_ && UserWantsToCancel(L"", ask_))) throw EAbort();
}
