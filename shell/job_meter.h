#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "common/time_left.h"
#include "copy/copy_progress.h"
#include "win32/progress_bar.h"
#include "win32/progress_state.h"
#include "win32/steady_clock.h"

// How far a copy job is, on the window's progress bar and its taskbar
// button, and how long it has left. The bar fills once the job knows its
// totals and never moves back; it shows when a question waits and when the
// job was cancelled or failed, until its report closes.
class JobMeter {
public:
    using Clock = uint64_t (*)();  // steady, in microseconds
    // What the taskbar button is to show: a state and done of total.
    using TaskbarFunction = std::function<void(ProgressState state, uint64_t done, uint64_t total)>;

    JobMeter(ProgressBar& bar, TaskbarFunction taskbar, Clock clock = SteadyMicroseconds)
        : bar_(bar), taskbar_(std::move(taskbar)), clock_(clock) {}
    void SetClock(Clock clock) { clock_ = clock; }

    // A new job: nothing done, nothing known.
    void Start();
    // The job has decided what it copies: the copy begins now.
    void Totals(const CopyTotals& totals);
    // The totals, once told.
    const std::optional<CopyTotals>& KnownTotals() const { return totals_; }
    // What the copy has done: the bar follows, at most kMovesPerSecond
    // times a second. As often as the screen shows a text, not more.
    void Progress(const CopyCounters& counters);
    // Moving the bar repaints it, which costs more than a status text; a few
    // moves a second are all an eye follows.
    static constexpr uint64_t kMoveMicroseconds = 100'000;
    // Seconds the copy has left; none while that is not known yet.
    std::optional<double> SecondsLeft() const { return estimator_.SecondsLeft(); }
    // A question waits for a person (nested calls count), until Resume.
    void Pause();
    void Resume();
    // The job has ended: a cancel or a failure shows as such, else the bar is full.
    void Ended(bool failed);
    // Its report has closed: the bar is empty, the taskbar button plain.
    void Clear();

private:
    double Seconds() const;
    double SecondsAt(uint64_t now) const;
    void Show(ProgressState state);

    ProgressBar& bar_;
    TaskbarFunction taskbar_;
    Clock clock_;
    std::optional<CopyTotals> totals_;
    TimeLeftEstimator estimator_;
    uint64_t began_ = 0;  // when the copy began, by clock_
    int position_ = 0;    // of ProgressBar::kSteps; never less than before
    std::optional<uint64_t> lastMove_;  // when the bar last moved, by clock_
    int paused_ = 0;      // questions waiting
    ProgressState state_ = ProgressState::kNone;
};
