// Several copies in flight: the window's thread walks, decides and asks; the
// copy threads copy; what ends is taken back in the order it was handed out.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/abort.h"
#include "common/text.h"
#include "copy/copy_threads.h"
#include "copy/copy_tree.h"
#include "copy/tests/tree_fixture.h"

namespace {

using Tree = std::map<std::wstring, std::string>;

std::wstring NameOf(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

// The copy function every file goes through, for copies on several threads:
// what started where and when, how many ran at once; a delay or a failure
// by source name; copies that wait until they are told to stop.
struct Copies {
    static inline std::mutex mutex;
    static inline std::vector<std::wstring> log;  // "start NAME", in the order they happened
    static inline std::set<DWORD> threads;
    static inline int running = 0, mostAtOnce = 0;
    static inline std::map<std::wstring, DWORD> delays, failures;  // by source name
    static inline bool waitForCancel = false;
    static inline int cancelled = 0;

    Copies() {
        std::lock_guard<std::mutex> lock(mutex);
        log.clear();
        threads.clear();
        running = mostAtOnce = cancelled = 0;
        delays.clear();
        failures.clear();
        waitForCancel = false;
    }

    static void Note(const std::wstring& line) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(line);
    }

    static BOOL WINAPI Copy(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data, LPBOOL cancel,
                            DWORD flags) {
        const std::wstring name = NameOf(source);
        DWORD delay = 0, failure = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(L"start " + name);
            threads.insert(GetCurrentThreadId());
            mostAtOnce = std::max(mostAtOnce, ++running);
            if (delays.count(name)) delay = delays[name];
            if (failures.count(name)) failure = failures[name];
        }
        const DWORD start = GetTickCount();
        bool stopped = false;
        while (GetTickCount() - start < (waitForCancel ? 10000 : delay)) {
            if (cancel && *cancel) {
                stopped = true;
                break;
            }
            Sleep(1);
        }
        BOOL copied = FALSE;
        if (stopped) {
            SetLastError(ERROR_REQUEST_ABORTED);
        } else if (failure) {
            SetLastError(failure);
        } else {
            copied = CopyFileExW(source, target, progress, data, cancel, flags);
        }
        const DWORD error = GetLastError();
        {
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            if (stopped) ++cancelled;
        }
        SetLastError(error);
        return copied;
    }
};

// Says Yes to overwriting and Ignore after a failed copy, noting each
// question in the copies' log: "overwrite NAME", "error NAME".
class LoggedQuestions : public CopyQuestions {
public:
    Answer AskOverwrite(const std::wstring& question) override {
        Copies::Note(L"overwrite " + NameOf(question));
        return Answer::Yes;
    }
    Answer AskOverwriteReadOnly(const std::wstring& question) override {
        ADD_FAILURE() << "nothing here is read-only";
        return Answer::Cancel;
    }
    Answer AskAfterCopyError(const std::wstring& question) override {
        Copies::Note(L"error " + NameOf(question.substr(0, question.find(L"\rError code"))));
        return Answer::Ignore;
    }
};

class CopiesInFlight : public testing::Test {
protected:
    CopiesInFlight() {
        job.devicePath = fx.DevicePath();
        job.collaborators.questions = &noQuestions;
        job.collaborators.copyFile = Copies::Copy;
        // A file held open is tried again as usual, without the usual wait.
        job.options.retryWaitMilliseconds = 10;
    }
    void Put(const std::wstring& name, const std::string& content) { WriteFileText(fx.Source(name), content); }
    void Copy(bool ignoreErrors = false) {
        job.options.ignoreErrors = ignoreErrors;
        CopyTree(job, TreeFixture::kShownSource, fx.Target());
    }

    TreeFixture fx;
    TreeCopyJob job;
    ScriptedPrompts noQuestions;
    Copies copies;
};

// The counters count what arrived, to the byte, however many copies ran at
// once, and never more at once than asked for. One at a time, these small
// files are copied on this thread; with more, none is.
TEST_F(CopiesInFlight, CountersAreExactAndNoMoreCopiesRunThanAsked) {
    Tree source;
    int64_t bytes = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string content(100 + i * 37, static_cast<char>('a' + i % 26));
        source[L"f" + std::to_wstring(i) + L".txt"] = content;
        bytes += static_cast<int64_t>(content.size());
    }
    for (const auto& [name, content] : source) {
        Put(name, content);
        Copies::delays[name] = 5;
    }
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        RemoveFolderTree(fx.Target());
        job.outcome.counters = {};
        job.options.copyThreads = count;
        Copies copiesOfThisRound;
        for (const auto& [name, content] : source) Copies::delays[name] = 5;

        Copy();

        EXPECT_EQ(job.outcome.counters.files, 40);
        EXPECT_EQ(job.outcome.counters.bytes, bytes);
        EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), source);
        EXPECT_EQ(Copies::threads.count(GetCurrentThreadId()) == 1, count == 1);
        EXPECT_LE(static_cast<int>(Copies::threads.size()), count);
        EXPECT_LE(Copies::mostAtOnce, count);
        if (count > 1) EXPECT_GT(Copies::mostAtOnce, 1) << "the copies ran one at a time";
    }
}

// Overwrite questions come before a file is handed out, in the order of the
// walk; the question after a failed copy comes in the order the copies were
// handed out, however they end. (How the two kinds interleave depends on
// when the copies end.)
TEST_F(CopiesInFlight, QuestionsComeInTheOrderOfTheWalk) {
    for (int i = 0; i < 8; ++i) Put(L"f" + std::to_wstring(i) + L".txt", "new");
    MakeFolder(fx.Target());
    WriteFileText(fx.Target(L"f1.txt"), "old");
    WriteFileText(fx.Target(L"f6.txt"), "old");
    Copies::failures = {{L"f2.txt", ERROR_DISK_FULL}, {L"f4.txt", ERROR_SHARING_VIOLATION}};
    Copies::delays = {{L"f2.txt", 300}};  // ends after f4 has
    job.options.copyThreads = 4;
    LoggedQuestions questions;
    job.collaborators.questions = &questions;
    ScriptedSource ordered;  // lists by name: the walk's order is known
    job.collaborators.source = &ordered;

    Copy();

    std::vector<std::wstring> overwrites, errors;
    for (const std::wstring& line : Copies::log) {
        if (line.rfind(L"overwrite ", 0) == 0) overwrites.push_back(line.substr(10));
        if (line.rfind(L"error ", 0) == 0) errors.push_back(line.substr(6));
    }
    EXPECT_EQ(overwrites, (std::vector<std::wstring>{L"f1.txt", L"f6.txt"}));
    EXPECT_EQ(errors, (std::vector<std::wstring>{L"f2.txt", L"f4.txt"}));
    // Each overwrite question before its file's copy started.
    for (const wchar_t* name : {L"f1.txt", L"f6.txt"}) {
        const auto ask = std::find(Copies::log.begin(), Copies::log.end(), L"overwrite " + std::wstring(name));
        const auto start = std::find(Copies::log.begin(), Copies::log.end(), L"start " + std::wstring(name));
        EXPECT_LT(ask, start) << WideToUtf8(name);
    }
    EXPECT_EQ(job.outcome.filesFailed, 2);
    EXPECT_EQ(job.outcome.counters.files, 6);
    EXPECT_EQ(ReadFileText(fx.Target(L"f6.txt")), "new");
}

// A cancel while copies are in flight: nothing more is handed out, the
// copies out are told to stop (or end whole), nothing half written stays,
// and the counters count exactly the files that arrived.
TEST_F(CopiesInFlight, CancelStopsWhatIsInFlightAndCountsWhatArrived) {
    for (int i = 0; i < 20; ++i) Put(L"f" + std::to_wstring(i) + L".txt", std::string(1000, 'c'));
    job.options.copyThreads = 3;
    Copies::waitForCancel = true;  // every copy runs until it is told to stop
    RecordingProgress progress;
    int files = 0;
    progress.onEvent = [&](const std::wstring& line) {
        if (line.rfind(L"file: ", 0) == 0 && ++files == 6) throw EAbort();
    };
    job.collaborators.progress = &progress;

    EXPECT_THROW(Copy(), EAbort);

    EXPECT_EQ(Copies::log.size(), 5u) << "a copy started after the cancel";
    EXPECT_EQ(Copies::cancelled, 5);
    EXPECT_EQ(job.outcome.counters.files, 0);
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), Tree{}) << "a half file stayed";
    EXPECT_NE(std::find(progress.events.begin(), progress.events.end(), L"closing: Cancelling..."),
              progress.events.end());
}

// A copy that takes a while and cannot be told to stop.
BOOL WINAPI WholeAfterAWhile(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE, LPVOID, LPBOOL, DWORD flags) {
    Sleep(200);
    return CopyFileExW(source, target, nullptr, nullptr, nullptr, flags);
}

// Copies that cannot be stopped end whole and are counted.
TEST_F(CopiesInFlight, CopiesThatEndWholeAfterACancelAreCounted) {
    for (int i = 0; i < 6; ++i) Put(L"f" + std::to_wstring(i) + L".txt", "whole");
    job.options.copyThreads = 3;
    RecordingProgress progress;
    int files = 0;
    progress.onEvent = [&](const std::wstring& line) {
        if (line.rfind(L"file: ", 0) == 0 && ++files == 4) throw EAbort();
    };
    job.collaborators.progress = &progress;
    job.collaborators.copyFile = WholeAfterAWhile;

    EXPECT_THROW(Copy(), EAbort);

    const Tree arrived = TreeFixture::ReadTree(fx.Target());
    EXPECT_EQ(arrived.size(), 3u);
    for (const auto& [name, content] : arrived) EXPECT_EQ(content, "whole") << WideToUtf8(name);
    EXPECT_EQ(job.outcome.counters.files, 3);
}

TEST(CopyThreadsChoice, TwiceTheProcessorsOneOnOneFewerOnASpinningDiskOrWhatWasAsked) {
    struct Case {
        int requested, processors;
        std::optional<bool> seekPenalty;
        int copies;
    } const cases[] = {
        {0, 2, false, 4},        {0, 2, std::nullopt, 4}, {0, 1, std::nullopt, 1}, {0, 16, false, 8},
        {0, 2, true, 2},         {0, 1, true, 1},         {0, 16, true, 2},        {1, 8, false, 1},
        {6, 2, true, 6},         {200, 2, false, 64},     {3, 1, std::nullopt, 3}, {0, 3, false, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseCopyThreads(c.requested, c.processors, c.seekPenalty), c.copies)
            << c.requested << " " << c.processors;
}

// The choice counts the processors this process may run on, not all the
// machine has: kept to one, it copies one file at a time.
TEST(CopyThreadsChoice, CountsTheProcessorsThisProcessMayRunOn) {
    TreeFixture fx;
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    const DWORD_PTR lowest = process & (~process + 1);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
    const int processors = UsableProcessors();
    const int copies = CopyThreadsFor(fx.ShownTarget(), 0);
    SetProcessAffinityMask(GetCurrentProcess(), process);
    EXPECT_EQ(processors, 1);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(UsableProcessors(), std::popcount(static_cast<uintptr_t>(process)));
}

}  // namespace
