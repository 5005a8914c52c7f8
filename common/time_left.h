#pragma once
#include <cstdint>
#include <optional>
#include <string>

// How long a copy has left, from what it has done so far. Each file costs
// some time of its own (opening, creating, closing: what a tree of small
// files spends its time on) and each byte some (what large files spend it
// on); both costs are learnt from the progress as it comes, the recent more
// than the old, so that a tree of tiny files and one of huge files are both
// estimated well, and a copy that speeds up is followed. The figure is
// smoothed, so that it does not jump with every file, and shown only once
// the copy has run a few seconds.
class TimeLeftEstimator {
public:
    // Nothing is shown before the copy has run this long.
    static constexpr double kQuietSeconds = 3.0;

    // What the copy has to do in all.
    void SetTotals(int64_t files, int64_t bytes);
    // Progress: `seconds` since the copy began, the files and bytes done so far.
    void Add(double seconds, int64_t files, int64_t bytes);
    // A question waits for a person from `seconds` on, until Resume: that
    // time is no copy's, and the figure stands still meanwhile.
    void Pause(double seconds);
    void Resume(double seconds);

    // Seconds left; none in the first kQuietSeconds of copying, or while
    // nothing is known of the costs.
    std::optional<double> SecondsLeft() const;

    // How much of the copy is done, 0 to 1: the files and bytes done, each
    // weighed with its cost as learnt so far (alike while nothing is known).
    // Not steady: the weights change as the copy goes on.
    double ShareDone(int64_t files, int64_t bytes) const;

private:
    void Learn(double seconds, double files, double megabytes);

    int64_t totalFiles_ = 0, totalBytes_ = 0;
    double lastSeconds_ = 0;  // of the last progress, less the time paused
    int64_t lastFiles_ = 0, lastBytes_ = 0;
    double copying_ = 0;  // seconds of copying so far
    std::optional<double> pausedAt_;
    double paused_ = 0;  // seconds paused so far
    // The weighted sums of the least-squares fit of a step's time to its
    // files and megabytes, older steps weighing less.
    double ff_ = 0, fm_ = 0, mm_ = 0, tf_ = 0, tm_ = 0;
    double perFile_ = 0, perMegabyte_ = 0;  // the costs fitted last
    std::optional<double> shown_;  // the smoothed figure, as of copying_
};

// "about 3 min left", rounded as people say it: seconds in fives below a
// minute, whole minutes below ten, fives of minutes below an hour, hours and
// tens of minutes below ten hours, then whole hours.
std::wstring TimeLeftText(double seconds);
