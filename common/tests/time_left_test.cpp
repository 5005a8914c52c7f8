#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/time_left.h"

namespace {

constexpr double kMb = 1024.0 * 1024.0;

struct Phase {
    double fromFile;      // this cost holds from this share of the files on
    double perFile;       // seconds a file
    double perMegabyte;   // seconds a megabyte
};

struct Copy {
    std::vector<int64_t> sizes;
    std::vector<Phase> phases;
    double pauseAt = -1;  // share of the files after which a question waits
    double pauseSeconds = 0;
    std::vector<double> checks = {0.25, 0.5, 0.75};  // shares of the copy's time
    bool shareIsTimeShare = true;  // the costs stay the same: the share done is the share of time
};

// Plays a copy against the estimator, a progress report every tenth of a
// second (large files report their bytes as they go), and checks the figure
// at the copy's check points against the time that was really left.
void Play(const Copy& copy, double tolerance) {
    TimeLeftEstimator estimator;
    int64_t totalBytes = 0;
    for (int64_t size : copy.sizes) totalBytes += size;
    estimator.SetTotals(static_cast<int64_t>(copy.sizes.size()), totalBytes);
    // When each file ends, in copying time.
    std::vector<double> ends;
    double t = 0;
    for (size_t i = 0; i < copy.sizes.size(); ++i) {
        const double share = static_cast<double>(i) / static_cast<double>(copy.sizes.size());
        Phase phase = copy.phases[0];
        for (const Phase& p : copy.phases)
            if (share >= p.fromFile) phase = p;
        t += phase.perFile + static_cast<double>(copy.sizes[i]) / kMb * phase.perMegabyte;
        ends.push_back(t);
    }
    const double total = t;
    size_t done = 0;
    int64_t bytesDone = 0;
    double paused = 0;
    bool pausedOnce = false;
    std::vector<double> checks;
    for (double share : copy.checks) checks.push_back(share * total);
    for (double now = 0.1; now < total; now += 0.1) {
        while (done < ends.size() && ends[done] <= now) bytesDone += copy.sizes[done++];
        // The file being copied reports its bytes so far.
        int64_t partial = 0;
        if (done < ends.size()) {
            const double start = done == 0 ? 0 : ends[done - 1];
            partial = static_cast<int64_t>(static_cast<double>(copy.sizes[done]) *
                                           std::clamp((now - start) / (ends[done] - start), 0.0, 1.0));
        }
        if (!pausedOnce && copy.pauseAt >= 0 &&
            static_cast<double>(done) >= copy.pauseAt * static_cast<double>(copy.sizes.size())) {
            pausedOnce = true;
            estimator.Pause(now + paused);
            const std::optional<double> before = estimator.SecondsLeft();
            // Progress the copy does not make while it waits.
            estimator.Add(now + paused + copy.pauseSeconds / 2, static_cast<int64_t>(done), bytesDone + partial);
            EXPECT_EQ(estimator.SecondsLeft(), before) << "the figure moved while a question waited";
            paused += copy.pauseSeconds;
            estimator.Resume(now + paused);
        }
        estimator.Add(now + paused, static_cast<int64_t>(done), bytesDone + partial);
        if (now < TimeLeftEstimator::kQuietSeconds - 0.05) {
            EXPECT_FALSE(estimator.SecondsLeft()) << "a figure in the first seconds";
        }
        if (!checks.empty() && now >= checks.front()) {
            const double left = total - now;
            const std::optional<double> estimate = estimator.SecondsLeft();
            ASSERT_TRUE(estimate) << "no figure at " << now << " s of " << total;
            EXPECT_NEAR(*estimate, left, tolerance * left + 2) << "at " << now << " s of " << total;
            if (copy.shareIsTimeShare)
                EXPECT_NEAR(estimator.ShareDone(static_cast<int64_t>(done), bytesDone + partial), now / total,
                            tolerance * 0.5)
                    << "at " << now << " s of " << total;
            checks.erase(checks.begin());
        }
    }
    EXPECT_TRUE(checks.empty());
}

std::vector<int64_t> Sizes(size_t count, int64_t size) { return std::vector<int64_t>(count, size); }

// Sizes from 1 KB to 32 MB, in no order, the same each time.
std::vector<int64_t> MixedSizes(size_t count) {
    std::vector<int64_t> sizes;
    uint32_t state = 12345;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        sizes.push_back(int64_t{1024} << (state >> 16) % 16);
    }
    return sizes;
}

TEST(TimeLeft, AllSmallFiles) { Play({Sizes(20000, 4096), {{0, 0.001, 0.02}}}, 0.15); }

TEST(TimeLeft, AllLargeFiles) { Play({Sizes(20, int64_t{500} << 20), {{0, 0.005, 0.01}}}, 0.15); }

TEST(TimeLeft, AMixOfSizes) { Play({MixedSizes(3000), {{0, 0.002, 0.0125}}}, 0.25); }

TEST(TimeLeft, AStallDuringAQuestionCountsNot) {
    Play({Sizes(20000, 4096), {{0, 0.001, 0.02}}, 0.3, 60}, 0.15);
}

TEST(TimeLeft, ARunThatSpeedsUpIsFollowed) {
    // Twice as fast from 30 % of the files on (the disk's cache warmed,
    // another job ended): once it has gone so for a while, the figure follows.
    Play({Sizes(50000, 4096), {{0, 0.002, 0.02}, {0.3, 0.001, 0.01}}, -1, 0, {0.8, 0.9}, false}, 0.2);
}

// Before any cost is known, files and bytes weigh alike; with nothing to
// copy, all is done.
TEST(TimeLeft, ShareDoneBeforeAnyCostIsKnown) {
    TimeLeftEstimator estimator;
    estimator.SetTotals(10, 1000);
    EXPECT_DOUBLE_EQ(estimator.ShareDone(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(estimator.ShareDone(5, 100), 0.3);
    EXPECT_DOUBLE_EQ(estimator.ShareDone(10, 1000), 1.0);
    EXPECT_DOUBLE_EQ(estimator.ShareDone(12, 1000), 1.0);  // more than counted: no more than all
    TimeLeftEstimator empty;
    EXPECT_DOUBLE_EQ(empty.ShareDone(0, 0), 1.0);
}

TEST(TimeLeft, RoundedAsPeopleSayIt) {
    struct Case {
        double seconds;
        const wchar_t* text;
    } const cases[] = {
        {3, L"a few seconds left"},       {12, L"about 10 s left"},        {43, L"about 45 s left"},
        {58, L"about 1 min left"},        {89, L"about 1 min left"},       {91, L"about 2 min left"},
        {9 * 60 + 20, L"about 9 min left"}, {9 * 60 + 40, L"about 10 min left"}, {23 * 60, L"about 25 min left"},
        {58 * 60, L"about 1 h left"},     {80 * 60, L"about 1 h 20 min left"}, {124 * 60, L"about 2 h left"},
        {14.6 * 3600, L"about 15 h left"},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

}  // namespace
