#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/progress_text.h"
#include "common/screen_frame.h"
#include "copy/copy_progress.h"
#include "shell/job_meter.h"
#include "win32/message_box.h"
#include "win32/status_panel.h"
#include "win32/steady_clock.h"

// Copies below this listed size end within a screen frame on any disk that
// writes 16 MB/s or more: their texts may reach the screen with the frame.
// The text of a larger file is on screen before its copy starts.
constexpr int64_t kQuickCopyBytes = 256 * 1024;

// "12 files, 3 dirs, 45.67 KB": what a job has done, before it knows its totals.
std::wstring CountersText(const CopyCounters& counters);
// "1,234 of 30,000 files, 1.2 of 4.5 GB, about 3 min left": what the copy
// has done of its totals, and the time left once that is known.
std::wstring TotalsText(const CopyCounters& counters, const CopyTotals& totals, std::optional<double> secondsLeft);
// "12 files, 3 dirs, 45.67 KB   Copying: C:\Data\a.txt", the counts and the
// path shortened to the room left in panelWidth pixels; without textWidth the
// path is whole. Another verb ("Unchanged: ") may stand in place of "Copying: ".
std::wstring ProgressText(const std::wstring& counts, const std::wstring& path, const TextWidthFunction& textWidth,
                          int panelWidth, const wchar_t* verb = L"Copying: ");

// The window's status line during a copy job. Steps and large files are
// shown at once; the text of a quick copy is built and painted only when a
// screen frame has passed since the last text, and the window's pending
// messages and the Escape key are looked at once per frame. Painting a text,
// and each look, cost the system more than copying a small file, and nobody
// sees more than one frame's worth. The latest file held back is shown
// before a question and when the tree is done. The meter (the progress bar)
// follows each text that is painted, and its figures stand in the text once
// the job knows its totals.
class StatusLine final : public CopyProgress {
public:
    using Clock = uint64_t (*)();  // steady, in microseconds
    static constexpr uint64_t kFrameMicroseconds = uint64_t{kScreenFrameMilliseconds} * 1000;

    // closeRequested: the window was asked to close; the job ends at the
    // next text that may throw. ask: shows the question "Do you want to cancel?".
    StatusLine(StatusPanel& panel, JobMeter& meter, const bool& closeRequested, BoxFunction ask,
               Clock clock = SteadyMicroseconds)
        : panel_(panel), meter_(meter), closeRequested_(closeRequested), ask_(std::move(ask)), clock_(clock) {}
    // For tests: a clock they move by hand (the meter's too).
    void SetClock(Clock clock) {
        clock_ = clock;
        meter_.SetClock(clock);
    }

    // Escape asks "Do you want to cancel?"; off in unattended runs, where
    // only closing the window cancels.
    void SetEscapeAsks(bool asks) { escapeAsks_ = asks; }
    // A new job: its first text is painted, and looks at messages and Escape,
    // at once; the meter starts empty.
    void Restart();

    void Step(const std::wstring& text) override;
    void ClosingStep(const std::wstring& text) override;
    void FileStarting(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name,
                      int64_t size) override;
    void FileCopying(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) override;
    void FileUnchanged(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) override;
    void FileDeciding(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name) override;
    void Totals(const CopyTotals& totals) override;
    void Waiting() override;
    void CatchUp() override;

private:
    // Paints the text and looks (below).
    void Show(const std::wstring& text);
    // Once a frame has passed since the last look, processes pending
    // messages and reads Escape. Throws EAbort when the window is to close
    // or the user confirms a cancel.
    void Look(uint64_t now);
    void Paint(const std::wstring& text);
    // A frame has passed since the last text was painted.
    bool FrameDue() const;
    std::wstring FileText(const CopyCounters& counters, const std::wstring& path, const wchar_t* verb);
    // A quick file's text: painted when a frame is due, else held.
    void QuickFile(const CopyCounters& counters, const std::wstring& folder, const std::wstring& name,
                   const wchar_t* verb);

    StatusPanel& panel_;
    JobMeter& meter_;
    const bool& closeRequested_;
    BoxFunction ask_;
    Clock clock_;
    bool escapeAsks_ = true;
    bool painted_ = false;
    uint64_t lastPaint_ = 0;
    bool looked_ = false;
    uint64_t lastLook_ = 0;
    // The latest quick copy whose text was left out: what builds it when it
    // is due after all (the path's buffer is reused, no allocation per file).
    bool held_ = false;
    CopyCounters heldCounters_;
    std::wstring heldPath_;
    const wchar_t* heldVerb_ = L"";
};
