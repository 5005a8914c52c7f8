/*
 * Tests RunCaptured and RunCapturedWith by starting the runner_child program through ChildCommand
 * and checking the captured text, the result and the error text. Children left running are seen
 * through RunningChildren and ended by the fixture. Handle leaks are measured with OpenHandleCount
 * around repeated runs, and the callback of RunCapturedWith counts the wait cycles a limit allows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "snapshot/process_runner.h"
#include "snapshot/tests/bulk_pattern.h"
#include "snapshot/tests/handle_count.h"
#include "snapshot/tests/test_child.h"

namespace {

// Two minutes, far more than any finishing child needs, so those runs end with the child and not
// with the limit.
constexpr int32_t kGenerousLimitMs = 120000;

class RunCapturedTest : public ::testing::Test {
protected:
    // Ends children a limit test left running, so RunningChildren starts empty for the next test.
    void TearDown() override { EndRunningChildren(); }
};

// Children that end on their own: all their output, nothing left running.
struct FinishingCase {
    const char* name;
    const wchar_t* arguments;
    // For the zero-byte child only the text before the zero byte is expected.
    std::string expected;
};

class FinishingChildTest : public RunCapturedTest, public ::testing::WithParamInterface<FinishingCase> {};

TEST_P(FinishingChildTest, ReturnsAllTheChildWrote) {
    std::string output, why;
    EXPECT_TRUE(RunCaptured(ChildCommand(GetParam().arguments), kGenerousLimitMs, &output, &why)) << why;
    EXPECT_EQ(output, GetParam().expected);
    EXPECT_TRUE(RunningChildren().empty()) << "the runner returned before its child ended";
}

// The stdin child passes only if its reads end at once, and the 400 ms sleep outlasts several 100
// ms cycles.
INSTANTIATE_TEST_SUITE_P(
    Children, FinishingChildTest,
    ::testing::Values(
        FinishingCase{"PrintedLines", L"lines", "first line\r\nsecond line\r\nthird line\r\n"},
        FinishingCase{"StandardErrorInterleaved", L"mixed", "out 1\r\nerr 1\r\nout 2\r\nerr 2\r\n"},
        FinishingCase{"EndsBeforeZeroByte", L"zero", "before"},
        FinishingCase{"InputReadsAsEmpty", L"stdin", "before\r\nafter\r\n"},
        FinishingCase{"WaitsForSleepingChild", L"sleep 400", "started\r\nfinished\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The asserts stop the test where other code pages would give another byte.
TEST_F(RunCapturedTest, ConvertsOemOutputToAnsi) {
    // 0x81 is u-diaeresis in code page 437 and 0xFC in code page 1252.
    ASSERT_EQ(GetOEMCP(), 437u);
    ASSERT_EQ(GetACP(), 1252u);
    std::string output, why;
    EXPECT_TRUE(RunCaptured(ChildCommand(L"oem"), kGenerousLimitMs, &output, &why)) << why;
    EXPECT_EQ(output, "\xFC\r\n");
}

TEST_F(RunCapturedTest, MissingProgramIsReportedWithSystemText) {
    const std::wstring command = L"vantorel_no_such_program.exe -p c:";
    std::string output = "untouched", why;
    EXPECT_FALSE(RunCaptured(command, 1000, &output, &why));
    // The prefix, the command as given, ': ', the system text and the code; the command ends in
    // ':', hence two colons. Output stays as it was when nothing starts.
    EXPECT_EQ(why, "ERROR CREATING PROCESS vantorel_no_such_program.exe -p c:: File not found (2)");
    EXPECT_EQ(output, "untouched");
}

TEST_F(RunCapturedTest, LimitRunningOutKeepsPartialOutputAndLeavesChildRunning) {
    std::string output, why;
    // The 3000 ms limit runs out first: the run still succeeds, keeps what was printed and leaves
    // the child for TearDown.
    EXPECT_TRUE(RunCaptured(ChildCommand(L"sleep -1"), 3000, &output, &why)) << why;
    EXPECT_EQ(output, "started\r\n");
    EXPECT_EQ(RunningChildren().size(), 1u);
}

// The limit counts cycles of up to 100 ms; the loop always runs once.
struct CycleCase {
    int32_t limitMs;
    int expectedCycles;
};

class CycleCountTest : public RunCapturedTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(CycleCountTest, ProcessesMessagesOncePerCycle) {
    int cycles = 0;
    std::string output, why;
    EXPECT_TRUE(RunCapturedWith(ChildCommand(L"sleep -1"), GetParam().limitMs, &output, &why, [&] { ++cycles; }))
        << why;
    EXPECT_EQ(cycles, GetParam().expectedCycles);
}

// The counts fit max(1, limit / 100) in whole cycles: 199 gives 1, 200 gives 2, 450 gives 4, and 0
// or -500 give 1.
INSTANTIATE_TEST_SUITE_P(Limits, CycleCountTest,
                         ::testing::Values(CycleCase{0, 1}, CycleCase{99, 1}, CycleCase{150, 1},
                                           CycleCase{199, 1}, CycleCase{-500, 1}, CycleCase{200, 2},
                                           CycleCase{450, 4}),
                         [](const auto& info) {
                             int32_t limit = info.param.limitMs;
                             return (limit < 0 ? "minus" + std::to_string(-limit) : std::to_string(limit)) + "ms";
                         });

// Output past the pipe's own buffer, and past the capture buffer.
struct BulkCase {
    const char* name;
    size_t size;
    size_t chunk;
};

class BulkOutputTest : public RunCapturedTest, public ::testing::WithParamInterface<BulkCase> {};

// Only the first kCaptureLimit bytes are kept; the empty RunningChildren shows the rest was still
// read, so the child never blocked on a full pipe.
TEST_P(BulkOutputTest, KeepsTheFirstMegabyteWithoutStalling) {
    const BulkCase& bulk = GetParam();
    std::string output, why;
    std::wstring arguments = L"bulk " + std::to_wstring(bulk.size) + L" " + std::to_wstring(bulk.chunk);
    EXPECT_TRUE(RunCaptured(ChildCommand(arguments), kGenerousLimitMs, &output, &why)) << why;
    std::string expected = BulkPattern(std::min(bulk.size, kCaptureLimit));
    EXPECT_EQ(output.size(), expected.size());
    EXPECT_TRUE(output == expected) << "captured output differs from what the child wrote";
    EXPECT_TRUE(RunningChildren().empty()) << "the child was still held back when the runner returned";
}

// More than the pipe holds in 64 KiB writes, exactly the limit, past it by an odd amount in
// pieces, and twice it in one write.
INSTANTIATE_TEST_SUITE_P(Sizes, BulkOutputTest,
                         ::testing::Values(BulkCase{"PastPipeBuffer", 200000, 65536},
                                           BulkCase{"ExactlyCaptureBuffer", kCaptureLimit, 262144},
                                           BulkCase{"PastCaptureBufferInPieces", kCaptureLimit + 300001, 65536},
                                           BulkCase{"PastCaptureBufferAtOnce", 2 * kCaptureLimit, 2 * kCaptureLimit}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunCapturedTest, ClosesEveryHandleItOpened) {
    std::string output, why;
    RunCaptured(ChildCommand(L"lines"), kGenerousLimitMs, &output, &why);  // first-use set-up of the system
    // Taken after a full run, so handles the system creates once on first use are in the baseline.
    long before = OpenHandleCount();
    ASSERT_GT(before, 0);
    RunCaptured(ChildCommand(L"lines"), kGenerousLimitMs, &output, &why);
    RunCaptured(L"vantorel_no_such_program.exe", 1000, &output, &why);
    // Limit 0 leaves the child running; EndRunningChildren releases its handles before counting.
    RunCaptured(ChildCommand(L"sleep -1"), 0, &output, &why);
    EndRunningChildren();
    EXPECT_EQ(OpenHandleCount(), before);
}

TEST_F(RunCapturedTest, ErrorDuringTheWaitIsReportedAndCleanedUp) {
    auto runFailing = [](std::string* why) {
        std::string output;
        return RunCapturedWith(ChildCommand(L"sleep -1"), kGenerousLimitMs, &output, why,
                               [] { throw std::runtime_error("window gone"); });
    };
    std::string why;
    runFailing(&why);  // the system's first-use set-up, the first exception's included
    EndRunningChildren();
    long before = OpenHandleCount();
    ASSERT_GT(before, 0);
    // Only the second run's message counts: "ERROR " and the exception's text.
    why.clear();
    EXPECT_FALSE(runFailing(&why));
    EXPECT_EQ(why, "ERROR window gone");
    EXPECT_EQ(RunningChildren().size(), 1u) << "the child is left to itself, not ended";
    EndRunningChildren();
    EXPECT_EQ(OpenHandleCount(), before);
}

TEST(ErrorTextTest, JoinsMessageSystemTextAndCode) {
    EXPECT_EQ(ErrorText("ERROR CREATING PIPE", ERROR_FILE_NOT_FOUND), "ERROR CREATING PIPE: File not found (2)");
}

TEST(ErrorTextTest, SystemTextHasNoTrailingStopOrLineBreak) {
    std::string text = ErrorText("X", ERROR_ACCESS_DENIED);
    // Being longer than the bare frame "X:  (5)" means system text is present; the character
    // before " (5)" must be printable and not a full stop.
    ASSERT_GT(text.size(), std::string("X:  (5)").size());
    EXPECT_EQ(text.substr(text.size() - 4), " (5)");
    char last = text[text.size() - 5];
    EXPECT_NE(last, '.');
    EXPECT_NE(last, ' ');
    EXPECT_GT(static_cast<unsigned char>(last), ' ');
}

TEST(ErrorTextTest, CodeIsWrittenUnsigned) {
    std::string text = ErrorText("X", 0xE0000001u);
    // 0xE0000001 read as unsigned 32 bits is 3758096385, not a negative number.
    EXPECT_EQ(text.substr(text.size() - 13), " (3758096385)");
}

}  // namespace
