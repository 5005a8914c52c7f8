// Copies that fail for a moment are tried again; a target that is gone ends
// the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/abort.h"
#include "common/text.h"
#include "copy/copy_retry.h"
#include "copy/copy_tree.h"
#include "copy/tests/tree_fixture.h"
#include "win32/handles.h"

namespace {

using Tree = std::map<std::wstring, std::string>;

TEST(CopyFailureKind, OnlyErrorsThatPassAreTriedAgain) {
    using Kind = CopyFailureKind;
    struct Case {
        DWORD error;
        Kind kind;
    } const cases[] = {
        {ERROR_SHARING_VIOLATION, Kind::kHeld},     {ERROR_LOCK_VIOLATION, Kind::kHeld},
        {ERROR_USER_MAPPED_FILE, Kind::kHeld},      {ERROR_NETNAME_DELETED, Kind::kNetwork},
        {ERROR_UNEXP_NET_ERR, Kind::kNetwork},      {ERROR_BAD_NETPATH, Kind::kNetwork},
        {ERROR_NETWORK_UNREACHABLE, Kind::kNetwork}, {ERROR_HOST_UNREACHABLE, Kind::kNetwork},
        {ERROR_SEM_TIMEOUT, Kind::kNetwork},        {ERROR_NETWORK_BUSY, Kind::kNetwork},
        {ERROR_DEV_NOT_EXIST, Kind::kNetwork},      {ERROR_CONNECTION_ABORTED, Kind::kNetwork},
        {ERROR_CONNECTION_REFUSED, Kind::kNetwork}, {ERROR_VC_DISCONNECTED, Kind::kNetwork},
        {ERROR_BAD_NET_RESP, Kind::kNetwork},       {ERROR_NET_WRITE_FAULT, Kind::kNetwork},
        {ERROR_NO_NET_OR_BAD_PATH, Kind::kNetwork},
        // What waiting does not mend.
        {0, Kind::kLasting},                        {ERROR_ACCESS_DENIED, Kind::kLasting},
        {ERROR_NETWORK_ACCESS_DENIED, Kind::kLasting}, {ERROR_DISK_FULL, Kind::kLasting},
        {ERROR_HANDLE_DISK_FULL, Kind::kLasting},   {ERROR_INVALID_NAME, Kind::kLasting},
        {ERROR_FILENAME_EXCED_RANGE, Kind::kLasting}, {ERROR_FILE_EXISTS, Kind::kLasting},
        {ERROR_ALREADY_EXISTS, Kind::kLasting},     {ERROR_REQUEST_ABORTED, Kind::kLasting},
        {ERROR_PATH_NOT_FOUND, Kind::kLasting},     {ERROR_FILE_NOT_FOUND, Kind::kLasting},
        {ERROR_BAD_NET_NAME, Kind::kLasting},       {ERROR_WRITE_PROTECT, Kind::kLasting},
        {ERROR_CRC, Kind::kLasting},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KindOfCopyFailure(c.error), c.kind) << c.error;
        // Up to the retries asked for, and none at all with /w:0.
        EXPECT_EQ(RetriesCopy(c.error, 0, 3), c.kind != Kind::kLasting) << c.error;
        EXPECT_EQ(RetriesCopy(c.error, 2, 3), c.kind != Kind::kLasting) << c.error;
        EXPECT_FALSE(RetriesCopy(c.error, 3, 3)) << c.error;
        EXPECT_FALSE(RetriesCopy(c.error, 0, 0)) << c.error;
    }
}

// Reached: a copy got through (or failed the way only a target that answers
// fails); Lost: a file failed for good with a network error, at the time given.
TEST(TargetWatch, GoneOnlyAfterEnoughTimeAndFilesWithoutAnyCopyGettingThrough) {
    struct Event {
        bool reached;
        uint64_t at;
        bool gone;  // what Lost answers
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
    } const cases[] = {
        {"three files soon after the start", {{false, 10, false}, {false, 20, false}, {false, 30, false}}},
        {"three files after the time", {{false, 1000, false}, {false, 1000, false}, {false, 1000, true}}},
        {"one long copy alone", {{false, 5000, false}}},
        {"the time passed but not enough files",
         {{false, 100, false}, {false, 1500, false}}},
        {"a copy that got through starts the count again",
         {{false, 1000, false}, {false, 1000, false}, {true, 1100, false}, {false, 1200, false},
          {false, 1300, false}, {false, 2000, false}, {false, 2100, true}}},
        {"files keep failing after the stop was due", {{false, 900, false}, {false, 950, false},
                                                       {false, 1000, true}, {false, 1001, true}}},
    };
    for (const Case& c : cases) {
        TargetWatch watch(1000, 0);
        for (size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            if (e.reached) {
                watch.Reached(e.at);
                continue;
            }
            EXPECT_EQ(watch.Lost(e.at), e.gone) << c.name << ", event " << i;
        }
    }
}

// A rename onto a file that another program holds open is refused like one
// without permission; the held file is told apart by its sharing violation.
TEST(HeldTargetError, TellsAHeldFileFromAMissingPermission) {
    TreeFixture fx;
    MakeFolder(fx.Target());
    WriteFileText(fx.Target(L"held.txt"), "held");
    WriteFileText(fx.Target(L"free.txt"), "free");
    EXPECT_EQ(HeldTargetError(fx.Target(L"free.txt"), ERROR_ACCESS_DENIED), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    UniqueFileHandle held(
        CreateFileW(fx.Target(L"held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_EQ(HeldTargetError(fx.Target(L"held.txt"), ERROR_ACCESS_DENIED),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Any other error stays as it is, without a look at the file.
    EXPECT_EQ(HeldTargetError(fx.Target(L"held.txt"), ERROR_DISK_FULL), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(HeldTargetError(fx.Target(L"held.txt"), 0), 0u);
    EXPECT_EQ(HeldTargetError(fx.Target(L"missing.txt"), ERROR_ACCESS_DENIED),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

std::wstring NameOf(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

// The copy function every file goes through: each try of a file takes the
// next error scripted for its name (then copies for real), or its lasting
// one; every try is kept in order with its time.
struct Tries {
    static inline std::mutex mutex;
    static inline std::map<std::wstring, std::deque<DWORD>> scripted;
    static inline std::map<std::wstring, DWORD> always;
    static inline DWORD everyFile = 0;  // every file fails with it, when set
    struct Try {
        std::wstring name;
        ULONGLONG at;
    };
    static inline std::vector<Try> tries;

    Tries() {
        std::lock_guard<std::mutex> lock(mutex);
        scripted.clear();
        always.clear();
        everyFile = 0;
        tries.clear();
    }

    static BOOL WINAPI Copy(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data, LPBOOL cancel,
                            DWORD flags) {
        const std::wstring name = NameOf(source);
        DWORD error = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            tries.push_back({name, GetTickCount64()});
            if (everyFile) {
                error = everyFile;
            } else if (always.count(name)) {
                error = always[name];
            } else if (!scripted[name].empty()) {
                error = scripted[name].front();
                scripted[name].pop_front();
            }
        }
        if (error) {
            SetLastError(error);
            return FALSE;
        }
        return CopyFileExW(source, target, progress, data, cancel, flags);
    }

    static int Count(const std::wstring& name) {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(
            std::count_if(tries.begin(), tries.end(), [&](const Try& t) { return t.name == name; }));
    }
    static std::vector<std::wstring> Names() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::wstring> names;
        for (const Try& t : tries) names.push_back(t.name);
        return names;
    }
};

// Answers Ignore to each question after a failed copy and keeps the file's
// name; any other question fails the test.
class ErrorQuestions : public CopyQuestions {
public:
    Answer AskOverwrite(const std::wstring&) override {
        ADD_FAILURE() << "no overwrite question here";
        return Answer::Cancel;
    }
    Answer AskOverwriteReadOnly(const std::wstring&) override {
        ADD_FAILURE() << "no read-only question here";
        return Answer::Cancel;
    }
    Answer AskAfterCopyError(const std::wstring& question) override {
        const std::wstring file = question.substr(0, question.find(L"\rError code"));
        asked.push_back(NameOf(file) + L" " + question.substr(question.find(L"Error code: ") + 12));
        return Answer::Ignore;
    }
    std::vector<std::wstring> asked;  // "NAME CODE-TEXT"
};

class CopyRetries : public testing::TestWithParam<int> {
protected:
    CopyRetries() {
        job.devicePath = fx.DevicePath();
        job.collaborators.copyFile = Tries::Copy;
        job.collaborators.questions = &questions;
        job.collaborators.source = &ordered;
        job.collaborators.note = [this](const std::wstring& line) { notes.push_back(line); };
        job.options.copyThreads = GetParam();
        job.options.retries = 3;
        job.options.retryWaitMilliseconds = 50;
    }
    void Put(const std::wstring& name, const std::string& content) { WriteFileText(fx.Source(name), content); }
    void PutFiles(int count) {
        for (int i = 0; i < count; ++i) Put(FileName(i), "file " + std::to_string(i));
    }
    static std::wstring FileName(int i) {
        return L"f" + std::wstring(i < 10 ? L"00" : i < 100 ? L"0" : L"") + std::to_wstring(i) + L".txt";
    }
    void Copy() { CopyTree(job, TreeFixture::kShownSource, fx.Target()); }
    std::vector<std::wstring> NotesStartingWith(const std::wstring& start) const {
        std::vector<std::wstring> found;
        for (const std::wstring& note : notes)
            if (note.rfind(start, 0) == 0) found.push_back(note);
        return found;
    }
    std::wstring Shown(const std::wstring& name) const { return fx.ShownTarget() + L"\\" + name; }

    TreeFixture fx;
    TreeCopyJob job;
    ScriptedSource ordered;  // lists by name: the walk's order is known
    ErrorQuestions questions;
    std::vector<std::wstring> notes;
    Tries tries;
};

// A target file held open for a moment: copied on a later try, each retry
// in the log, no question, and the files around it copied as usual.
TEST_P(CopyRetries, AFileThatFailsTwiceIsCopiedOnTheThirdTry) {
    PutFiles(5);
    Tries::scripted[L"f002.txt"] = {ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION};

    Copy();

    EXPECT_EQ(Tries::Count(L"f002.txt"), 3);
    EXPECT_EQ(job.outcome.counters.files, 5);
    EXPECT_EQ(job.outcome.filesFailed, 0);
    EXPECT_EQ(job.outcome.copiesRetried, 1);
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), TreeFixture::ReadTree(fx.Source()));
    EXPECT_TRUE(questions.asked.empty());
    const std::wstring path = L"Z:\\src\\f002.txt => " + Shown(L"f002.txt");
    EXPECT_EQ(NotesStartingWith(L"Retrying"),
              (std::vector<std::wstring>{
                  L"Retrying in 50 ms: " + path + L": error code " + ErrorCodeText(32) + L" (retry 1 of 3)",
                  L"Retrying in 50 ms: " + path + L": error code " + ErrorCodeText(32) + L" (retry 2 of 3)"}));
    EXPECT_EQ(NotesStartingWith(L"Copied after"), std::vector<std::wstring>{L"Copied after 2 retries: " + path});
}

// A file that stays held: after its last retry it is asked about once, in
// the order of the walk among the other failures, and counted.
TEST_P(CopyRetries, AFileThatKeepsFailingIsAskedAboutOnceAfterItsLastRetryInOrder) {
    PutFiles(6);
    Tries::always = {{L"f001.txt", ERROR_LOCK_VIOLATION}, {L"f003.txt", ERROR_DISK_FULL},
                     {L"f004.txt", ERROR_SHARING_VIOLATION}};
    job.options.retries = 2;

    Copy();

    EXPECT_EQ(Tries::Count(L"f001.txt"), 3);
    EXPECT_EQ(Tries::Count(L"f003.txt"), 1) << "a full disk was tried again";
    EXPECT_EQ(Tries::Count(L"f004.txt"), 3);
    EXPECT_EQ(questions.asked, (std::vector<std::wstring>{L"f001.txt " + ErrorCodeText(ERROR_LOCK_VIOLATION),
                                                          L"f003.txt " + ErrorCodeText(ERROR_DISK_FULL),
                                                          L"f004.txt " + ErrorCodeText(ERROR_SHARING_VIOLATION)}));
    EXPECT_EQ(job.outcome.filesFailed, 3);
    EXPECT_EQ(job.outcome.counters.files, 3);
    EXPECT_EQ(job.outcome.copiesRetried, 2);
    EXPECT_EQ(NotesStartingWith(L"Retrying").size(), 4u);
    EXPECT_EQ(NotesStartingWith(L"Not copied: ").size(), 3u);
}

// Unattended (errors ignored): no question, the same count after the retries.
TEST_P(CopyRetries, UnattendedTheFileIsCountedAfterItsLastRetry) {
    PutFiles(3);
    Tries::always = {{L"f001.txt", ERROR_SHARING_VIOLATION}};
    job.options.ignoreErrors = true;

    Copy();

    EXPECT_EQ(Tries::Count(L"f001.txt"), 4);
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(job.outcome.filesFailed, 1);
    EXPECT_EQ(job.outcome.counters.files, 2);
    ASSERT_EQ(NotesStartingWith(L"Not copied: ").size(), 1u);
    // The retries come before the count.
    auto first = [&](const wchar_t* start) {
        return std::find_if(notes.begin(), notes.end(), [&](const std::wstring& n) { return n.rfind(start, 0) == 0; });
    };
    EXPECT_LT(first(L"Retrying"), first(L"Not copied"));
}

// /w:0: the first failure is the last, as before retries were there.
TEST_P(CopyRetries, NoRetriesAtZero) {
    PutFiles(3);
    Tries::scripted[L"f001.txt"] = {ERROR_SHARING_VIOLATION};
    Tries::scripted[L"f002.txt"] = {ERROR_NETNAME_DELETED};
    job.options.retries = 0;

    Copy();

    EXPECT_EQ(Tries::Count(L"f001.txt"), 1);
    EXPECT_EQ(Tries::Count(L"f002.txt"), 1);
    EXPECT_EQ(questions.asked.size(), 2u);
    EXPECT_EQ(job.outcome.filesFailed, 2);
    EXPECT_EQ(job.outcome.copiesRetried, 0);
    EXPECT_TRUE(NotesStartingWith(L"Retrying").empty());
}

// Errors that do not pass by waiting are never tried again.
TEST_P(CopyRetries, ErrorsThatLastAreNotTriedAgain) {
    const DWORD lasting[] = {ERROR_DISK_FULL, ERROR_FILENAME_EXCED_RANGE, ERROR_INVALID_NAME, ERROR_REQUEST_ABORTED,
                             ERROR_WRITE_PROTECT};
    for (int i = 0; i < 5; ++i) {
        Put(FileName(i), "x");
        Tries::always[FileName(i)] = lasting[i];
    }
    job.options.ignoreErrors = true;

    Copy();

    for (int i = 0; i < 5; ++i) EXPECT_EQ(Tries::Count(FileName(i)), 1) << lasting[i];
    EXPECT_EQ(job.outcome.filesFailed, 5);
    EXPECT_TRUE(NotesStartingWith(L"Retrying").empty());
}

// While one copy waits for its retry, the files after it are copied: the
// wait holds no copy thread and not the walk.
TEST_P(CopyRetries, TheFilesAfterAWaitingCopyGoOnMeanwhile) {
    PutFiles(12);
    Tries::scripted[L"f000.txt"] = {ERROR_SHARING_VIOLATION};
    job.options.retryWaitMilliseconds = 1500;

    Copy();

    const std::vector<std::wstring> names = Tries::Names();
    ASSERT_EQ(names.size(), 13u);
    // Among the first copies in flight (which of them the threads start first is theirs to say).
    const auto firstOut = names.begin() + GetParam();
    EXPECT_NE(std::find(names.begin(), firstOut, L"f000.txt"), firstOut);
    EXPECT_EQ(names.back(), L"f000.txt") << "the other files waited for the retry";
    EXPECT_EQ(job.outcome.counters.files, 12);
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), TreeFixture::ReadTree(fx.Source()));
}

// A cancel while a copy waits for its retry ends the wait at once; the file
// is not tried again and nothing of it is left.
TEST_P(CopyRetries, CancelEndsTheWaitAtOnce) {
    PutFiles(2);
    Tries::always[L"f001.txt"] = ERROR_SHARING_VIOLATION;
    job.options.retryWaitMilliseconds = 20000;
    RecordingProgress progress;
    progress.onWait = [&] {
        if (!NotesStartingWith(L"Retrying").empty()) throw EAbort();
    };
    job.collaborators.progress = &progress;
    const ULONGLONG start = GetTickCount64();

    EXPECT_THROW(Copy(), EAbort);

    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_EQ(Tries::Count(L"f001.txt"), 1);
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), (Tree{{L"f000.txt", "file 0"}}));
    EXPECT_TRUE(questions.asked.empty());
}

// Every copy fails with a network error: the run stops once no copy has got
// through for the time, with a message that names the target, instead of
// trying the other files; what was handed out counts as not copied.
TEST_P(CopyRetries, ATargetThatIsGoneStopsTheRun) {
    const int kFiles = 300;
    PutFiles(kFiles);
    Tries::everyFile = ERROR_NETNAME_DELETED;
    job.options.retries = 1;
    job.options.retryWaitMilliseconds = 20;  // gone after 12 waits: 240 ms
    job.options.ignoreErrors = true;
    const ULONGLONG start = GetTickCount64();

    Copy();

    EXPECT_LT(GetTickCount64() - start, 10000u);
    const std::wstring stop = L"Stopped: the target " + fx.ShownTarget() + L"\\ cannot be reached: ";
    EXPECT_EQ(job.outcome.targetLost.rfind(stop, 0), 0u) << WideToUtf8(job.outcome.targetLost);
    EXPECT_NE(job.outcome.targetLost.find(L"error code " + ErrorCodeText(ERROR_NETNAME_DELETED)), std::wstring::npos);
    EXPECT_EQ(NotesStartingWith(stop).size(), 1u);
    // Fewer files tried than there are, each tried at most twice, and each
    // one handed out counted as not copied.
    std::map<std::wstring, int> tried;
    for (const std::wstring& name : Tries::Names()) ++tried[name];
    EXPECT_LT(tried.size(), static_cast<size_t>(kFiles / 2)) << "the files were tried one after the other";
    EXPECT_GE(tried.size(), static_cast<size_t>(kFilesLostBeforeStop));
    for (const auto& [name, count] : tried) EXPECT_LE(count, 2) << WideToUtf8(name);
    EXPECT_EQ(job.outcome.filesFailed, static_cast<int64_t>(tried.size()));
    EXPECT_EQ(job.outcome.counters.files, 0);
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), Tree{});
}

// A target that drops for less than that: the copies wait it out and go on.
TEST_P(CopyRetries, ATargetBackWithinTheRetriesIsNotGone) {
    PutFiles(8);
    for (int i = 0; i < 8; ++i) Tries::scripted[FileName(i)] = {ERROR_NETNAME_DELETED, ERROR_BAD_NETPATH};
    job.options.retryWaitMilliseconds = 30;

    Copy();

    EXPECT_TRUE(job.outcome.targetLost.empty()) << WideToUtf8(job.outcome.targetLost);
    EXPECT_EQ(job.outcome.counters.files, 8);
    EXPECT_EQ(job.outcome.copiesRetried, 8);
    EXPECT_TRUE(questions.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(CopiesAtATime, CopyRetries, testing::Values(1, 3),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// A file in the target held open by someone else while /y replaces it: the
// real copy and rename, tried again once the holder lets go.
TEST(HeldTarget, IsReplacedOnceItsHolderLetsGo) {
    TreeFixture fx;
    WriteFileText(fx.Source(L"a.txt"), "new");
    MakeFolder(fx.Target());
    WriteFileText(fx.Target(L"a.txt"), "old");
    UniqueFileHandle held(CreateFileW(fx.Target(L"a.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    TreeCopyJob job;
    job.devicePath = fx.DevicePath();
    job.options.overwrite = true;
    job.options.retryWaitMilliseconds = 100;
    ScriptedPrompts noQuestions;
    job.collaborators.questions = &noQuestions;
    std::vector<std::wstring> notes;
    job.collaborators.note = [&](const std::wstring& line) {
        notes.push_back(line);
        if (line.rfind(L"Retrying", 0) == 0) held.Reset();
    };

    CopyTree(job, TreeFixture::kShownSource, fx.Target());

    EXPECT_EQ(ReadFileText(fx.Target(L"a.txt")), "new");
    EXPECT_EQ(job.outcome.counters.files, 1);
    ASSERT_GE(notes.size(), 1u);
    EXPECT_NE(notes[0].find(L": error code " + ErrorCodeText(ERROR_SHARING_VIOLATION) + L" (retry 1 of 3)"),
              std::wstring::npos)
        << WideToUtf8(notes[0]);
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), (Tree{{L"a.txt", "new"}})) << "a temporary copy stayed";
}

}  // namespace
