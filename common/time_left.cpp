#include "common/time_left.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;
// A step's weight in the fit falls to a third in this much copying: what the
// copy did a minute ago says little of how fast it goes now.
constexpr double kMemorySeconds = 10.0;
// The figure shown follows the fitted one this slowly.
constexpr double kSmoothingSeconds = 4.0;

std::wstring Rounded(double value, double step) {
    return std::to_wstring(static_cast<long long>(std::llround(value / step) * static_cast<long long>(step)));
}

}  // namespace

void TimeLeftEstimator::SetTotals(int64_t files, int64_t bytes) {
    totalFiles_ = files;
    totalBytes_ = bytes;
}

void TimeLeftEstimator::Learn(double seconds, double files, double megabytes) {
    const double keep = std::exp(-seconds / kMemorySeconds);
    ff_ = ff_ * keep + files * files;
    fm_ = fm_ * keep + files * megabytes;
    mm_ = mm_ * keep + megabytes * megabytes;
    tf_ = tf_ * keep + seconds * files;
    tm_ = tm_ * keep + seconds * megabytes;
}

void TimeLeftEstimator::Add(double seconds, int64_t files, int64_t bytes) {
    if (pausedAt_) return;
    const double now = seconds - paused_;
    const double step = now - lastSeconds_;
    if (step <= 0) return;
    const double previous = copying_;
    copying_ = now;
    const double doneFiles = static_cast<double>(files - lastFiles_);
    const double doneMegabytes = static_cast<double>(bytes - lastBytes_) / kMegabyte;
    // Time with nothing done goes with the next step that does something.
    if (doneFiles <= 0 && doneMegabytes <= 0) return;
    Learn(step, doneFiles, doneMegabytes);
    lastSeconds_ = now;
    lastFiles_ = files;
    lastBytes_ = bytes;

    // Each file's and each megabyte's cost, the least squares of the steps;
    // a little ridge keeps the fit defined when every step had files and
    // bytes in the same ratio (then any split of the cost fits alike).
    const double ridge = 1e-6 * (ff_ + mm_) + 1e-12;
    const double a11 = ff_ + ridge, a22 = mm_ + ridge;
    const double determinant = a11 * a22 - fm_ * fm_;
    double perFile = (tf_ * a22 - tm_ * fm_) / determinant;
    double perMegabyte = (tm_ * a11 - tf_ * fm_) / determinant;
    if (perFile < 0) {
        perFile = 0;
        perMegabyte = tm_ / a22;
    } else if (perMegabyte < 0) {
        perMegabyte = 0;
        perFile = tf_ / a11;
    }
    perFile_ = perFile;
    perMegabyte_ = perMegabyte;
    const double left = perFile * static_cast<double>(std::max<int64_t>(totalFiles_ - files, 0)) +
                        perMegabyte * static_cast<double>(std::max<int64_t>(totalBytes_ - bytes, 0)) / kMegabyte;
    if (!shown_) {
        shown_ = left;
        return;
    }
    // What was shown, less the time since, follows the fitted figure slowly.
    const double since = now - previous;
    const double expected = *shown_ - since;
    shown_ = expected + (1 - std::exp(-since / kSmoothingSeconds)) * (left - expected);
}

void TimeLeftEstimator::Pause(double seconds) {
    if (!pausedAt_) pausedAt_ = seconds;
}

void TimeLeftEstimator::Resume(double seconds) {
    if (!pausedAt_) return;
    paused_ += std::max(seconds - *pausedAt_, 0.0);
    pausedAt_.reset();
}

std::optional<double> TimeLeftEstimator::SecondsLeft() const {
    if (!shown_ || copying_ < kQuietSeconds) return std::nullopt;
    return std::max(*shown_, 0.0);
}

double TimeLeftEstimator::ShareDone(int64_t files, int64_t bytes) const {
    const double fileShare = totalFiles_ > 0 ? static_cast<double>(files) / static_cast<double>(totalFiles_) : 1.0;
    const double byteShare = totalBytes_ > 0 ? static_cast<double>(bytes) / static_cast<double>(totalBytes_) : 1.0;
    const double fileCost = perFile_ * static_cast<double>(totalFiles_);
    const double byteCost = perMegabyte_ * static_cast<double>(totalBytes_) / kMegabyte;
    const double share = fileCost + byteCost > 0 ? (fileCost * fileShare + byteCost * byteShare) / (fileCost + byteCost)
                                                 : (fileShare + byteShare) / 2;
    return std::clamp(share, 0.0, 1.0);
}

std::wstring TimeLeftText(double seconds) {
    if (seconds < 10) return L"a few seconds left";
    if (seconds < 57.5) return L"about " + Rounded(seconds, 5) + L" s left";
    const double minutes = seconds / 60;
    if (minutes < 9.5) return L"about " + Rounded(std::max(minutes, 1.0), 1) + L" min left";
    if (minutes < 57.5) return L"about " + Rounded(minutes, 5) + L" min left";
    if (minutes < 595) {
        const long long tens = std::llround(minutes / 10) * 10;
        const long long hours = tens / 60, rest = tens % 60;
        return L"about " + std::to_wstring(hours) + L" h" + (rest ? L" " + std::to_wstring(rest) + L" min" : L"") +
               L" left";
    }
    return L"about " + Rounded(minutes / 60, 1) + L" h left";
}
