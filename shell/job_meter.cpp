#include "shell/job_meter.h"

#include <algorithm>
#include <cmath>

double JobMeter::Seconds() const { return SecondsAt(clock_()); }

double JobMeter::SecondsAt(uint64_t now) const { return static_cast<double>(now - began_) / 1e6; }

void JobMeter::Show(ProgressState state) {
    state_ = state;
    bar_.SetState(state);
    bar_.SetPosition(position_);
    if (taskbar_) taskbar_(state, static_cast<uint64_t>(position_), ProgressBar::kSteps);
}

void JobMeter::Start() {
    totals_.reset();
    estimator_ = TimeLeftEstimator();
    began_ = clock_();
    position_ = 0;
    lastMove_.reset();
    paused_ = 0;
    Show(ProgressState::kNormal);
}

void JobMeter::Totals(const CopyTotals& totals) {
    totals_ = totals;
    estimator_ = TimeLeftEstimator();
    estimator_.SetTotals(totals.files, totals.bytes);
    began_ = clock_();
}

void JobMeter::Progress(const CopyCounters& counters) {
    if (!totals_) return;
    const uint64_t now = clock_();
    estimator_.Add(SecondsAt(now), counters.files, counters.bytes);
    if (lastMove_ && now - *lastMove_ < kMoveMicroseconds) return;
    const int position = static_cast<int>(std::floor(estimator_.ShareDone(counters.files, counters.bytes) *
                                                     ProgressBar::kSteps));
    if (position <= position_) return;
    position_ = std::min(position, ProgressBar::kSteps);
    lastMove_ = now;
    Show(state_);
}

void JobMeter::Pause() {
    if (paused_++ > 0) return;
    estimator_.Pause(Seconds());
    Show(ProgressState::kPaused);
}

void JobMeter::Resume() {
    if (paused_ == 0 || --paused_ > 0) return;
    estimator_.Resume(Seconds());
    Show(ProgressState::kNormal);
}

void JobMeter::Ended(bool failed) {
    paused_ = 0;
    if (!failed) position_ = ProgressBar::kSteps;
    Show(failed ? ProgressState::kError : ProgressState::kNormal);
}

void JobMeter::Clear() {
    totals_.reset();
    position_ = 0;
    lastMove_.reset();
    paused_ = 0;
    state_ = ProgressState::kNone;
    bar_.SetState(ProgressState::kNormal);
    bar_.SetPosition(0);
    if (taskbar_) taskbar_(ProgressState::kNone, 0, 0);
}
