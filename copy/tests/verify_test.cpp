#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/text.h"
#include "copy/copy_tree.h"
#include "copy/file_hash.h"
#include "copy/file_copy.h"
#include "copy/tests/tree_fixture.h"
#include "win32/handles.h"

namespace {

using Tree = std::map<std::wstring, std::string>;

// Content that is not one byte repeated: a hash over the wrong piece or
// the wrong length of it tells.
std::string Pattern(size_t size) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + i / 1000);
    return content;
}

// ---- The hash ---------------------------------------------------------------

struct HashCase {
    const char* name;
    std::string content;
    const wchar_t* hex;  // as xxhsum -H2 prints it
};

class HashTable : public testing::TestWithParam<HashCase> {};

// Through the cache and from the disk, a file gives the XXH3-128 of its
// bytes, also across the pieces it is read in and when its length is no
// multiple of a sector.
TEST_P(HashTable, BothReadsGiveTheXxh3OfTheBytes) {
    TreeFixture fx;
    MakeFolder(fx.Source());
    WriteFileText(fx.Source(L"f.bin"), GetParam().content);
    FileHash cached, fromDisk;
    ASSERT_EQ(HashFile(fx.Source(L"f.bin"), nullptr, &cached), 0u);
    ASSERT_EQ(HashFileFromDisk(fx.Source(L"f.bin"), nullptr, &fromDisk), 0u);
    EXPECT_EQ(cached.Hex(), GetParam().hex);
    EXPECT_EQ(fromDisk.Hex(), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HashTable,
    testing::Values(HashCase{"Empty", "", L"99aa06d3014798d86001c324468d497f"},
                    HashCase{"Word", "Vantorel", L"90c7033dcb91daaafecab99ebfb41808"},
                    HashCase{"ThreePiecesAndABit", Pattern(3 * 1024 * 1024 + 5),
                             L"e3dc7cdca9b5ed854c8313eb610e6260"}),
    [](const testing::TestParamInfo<HashCase>& info) { return std::string(info.param.name); });

// A read-only copy is flushed too, and stays read-only.
TEST(FileHash, AReadOnlyFileIsReadFromDiskAndKeepsItsBit) {
    TreeFixture fx;
    MakeFolder(fx.Source());
    WriteFileText(fx.Source(L"ro.txt"), "Vantorel", FILE_ATTRIBUTE_READONLY);
    FileHash hash;
    EXPECT_EQ(HashFileFromDisk(fx.Source(L"ro.txt"), nullptr, &hash), 0u);
    EXPECT_EQ(hash.Hex(), L"90c7033dcb91daaafecab99ebfb41808");
    EXPECT_TRUE(GetFileAttributesW(fx.Source(L"ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST(FileHash, StopsWhenCancelled) {
    TreeFixture fx;
    MakeFolder(fx.Source());
    WriteFileText(fx.Source(L"f.bin"), "content");
    CopyControl control;
    control.Cancel();
    FileHash hash;
    EXPECT_EQ(HashFile(fx.Source(L"f.bin"), &control, &hash), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_EQ(HashFileFromDisk(fx.Source(L"f.bin"), &control, &hash), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
}

// ---- Copies read back -------------------------------------------------------

// The copy function of a failing disk: its first `corrupt` copies write the
// source's bytes each inverted, and say they succeeded; the rest copy as
// the system does. cancelAfter: the copy succeeds and then the user cancels
// (before the read-back).
struct CorruptingCopy {
    static inline std::atomic<int> corrupt{0};
    static inline std::atomic<int> calls{0};
    static inline bool cancelAfter = false;

    explicit CorruptingCopy(int corruptCopies, bool cancel = false) {
        corrupt = corruptCopies;
        calls = 0;
        cancelAfter = cancel;
    }

    static BOOL WINAPI Copy(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data, LPBOOL cancel,
                            DWORD flags) {
        ++calls;
        if (corrupt.fetch_sub(1) <= 0) {
            const BOOL copied = CopyFileExW(source, target, progress, data, cancel, flags);
            if (copied && cancelAfter && cancel) *cancel = TRUE;
            return copied;
        }
        std::string content = ReadFileText(source);
        for (char& c : content) c = static_cast<char>(~c);
        UniqueFileHandle file(CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        if (!file) return FALSE;
        DWORD written = 0;
        return WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    }
};

enum class Old { None, Writable, ReadOnly };

struct VerifyCase {
    const char* name;
    size_t size;         // of the source file
    Old old;             // a target file of that name before the run
    int corrupt;         // copies written wrong
    int threads;         // copies in flight (1: small files copied inline)
    bool copied;         // the file arrives whole (else: the old target, or none, stays)
    int copyCalls;
};

class VerifyTable : public testing::TestWithParam<VerifyCase> {
protected:
    VerifyTable() {
        job.devicePath = fx.DevicePath();
        source.topFolder = fx.Source() + L"\\";
        job.collaborators.source = &source;
        job.collaborators.questions = &noQuestions;
        job.collaborators.copyFile = CorruptingCopy::Copy;
        job.collaborators.note = [this](const std::wstring& line) { notes.push_back(line); };
        job.options.verify = true;
        job.options.ignoreErrors = true;
        job.overwriteAnswer = Answer::YesToAll;
        job.readOnlyAnswer = Answer::YesToAll;
    }

    TreeFixture fx;
    ScriptedPrompts noQuestions;
    ScriptedSource source;
    TreeCopyJob job;
    std::vector<std::wstring> notes;
};

// A copy that reads back other bytes than the snapshot's is caught and made
// once more (and the log says so); wrong twice, it is not copied: the log
// names both hashes, no
// file under its name passes for a good copy, and a replaced file keeps its
// old content. Small and large files, new and replaced, inline and on the
// copy threads.
TEST_P(VerifyTable, ACopyThatReadsBackWrongIsMadeAgainOrNotCounted) {
    const VerifyCase& c = GetParam();
    const std::string content = Pattern(c.size);
    MakeFolder(fx.Source());
    WriteFileText(fx.Source(L"a.bin"), content);
    MakeFolder(fx.Target());
    if (c.old != Old::None)
        WriteFileText(fx.Target(L"a.bin"), "old", c.old == Old::ReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
    job.options.copyThreads = c.threads;
    CorruptingCopy seam(c.corrupt);

    CopyTree(job, TreeFixture::kShownSource, fx.Target());

    EXPECT_EQ(CorruptingCopy::calls, c.copyCalls);
    const Tree expected = c.copied ? Tree{{L"a.bin", content}} : c.old == Old::None ? Tree{} : Tree{{L"a.bin", "old"}};
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), expected) << "or a temporary file was left";
    EXPECT_EQ(job.outcome.counters.files, c.copied ? 1 : 0);
    EXPECT_EQ(job.outcome.filesVerified, c.copied ? 1 : 0);
    EXPECT_EQ(job.outcome.filesFailed, c.copied ? 0 : 1);
    if (c.old == Old::ReadOnly && !c.copied) {
        EXPECT_TRUE(GetFileAttributesW(fx.Target(L"a.bin").c_str()) & FILE_ATTRIBUTE_READONLY);
    }
    FileHash wanted, inverted;
    ASSERT_EQ(HashFile(fx.Source(L"a.bin"), nullptr, &wanted), 0u);
    std::string wrong = content;
    for (char& ch : wrong) ch = static_cast<char>(~ch);
    WriteFileText(fx.Source(L"inverted.bin"), wrong);
    ASSERT_EQ(HashFile(fx.Source(L"inverted.bin"), nullptr, &inverted), 0u);
    const std::wstring paths = L"Z:\\src\\a.bin => " + fx.ShownTarget() + L"\\a.bin: ";
    // A file copied whole at once is not noted; one copied again is, with what
    // the wrong copy held.
    std::vector<std::wstring> expectedNotes;
    if (!c.copied)
        expectedNotes.push_back(L"Not copied: " + paths + L"verification failed, source XXH3-128 " + wanted.Hex() +
                                L", copy read back " + inverted.Hex());
    else if (c.corrupt > 0)
        expectedNotes.push_back(L"Copied again after a failed verification: " + paths + L"source XXH3-128 " +
                                wanted.Hex() + L", first copy read back " + inverted.Hex());
    EXPECT_EQ(notes, expectedNotes);
}

constexpr size_t kSmall = 1000;
constexpr size_t kLarge = static_cast<size_t>(kShowProgressFromBytes) + 1000;  // temporary name, on a thread

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyTable,
    testing::Values(VerifyCase{"WholeAtOnce", kSmall, Old::None, 0, 1, true, 1},
                    VerifyCase{"WholeAtOnceOnThreads", kSmall, Old::None, 0, 4, true, 1},
                    VerifyCase{"ReadOnlyReplacementWhole", kSmall, Old::ReadOnly, 0, 1, true, 1},
                    VerifyCase{"SmallWrongOnce", kSmall, Old::None, 1, 1, true, 2},
                    VerifyCase{"LargeWrongOnce", kLarge, Old::None, 1, 1, true, 2},
                    VerifyCase{"ReplacementWrongOnce", kSmall, Old::Writable, 1, 4, true, 2},
                    VerifyCase{"SmallWrongTwice", kSmall, Old::None, 2, 1, false, 2},
                    VerifyCase{"SmallWrongTwiceOnThreads", kSmall, Old::None, 2, 4, false, 2},
                    VerifyCase{"LargeWrongTwice", kLarge, Old::None, 2, 1, false, 2},
                    VerifyCase{"ReplacementWrongTwice", kSmall, Old::Writable, 2, 1, false, 2},
                    VerifyCase{"ReadOnlyReplacementWrongTwice", kLarge, Old::ReadOnly, 2, 4, false, 2}),
    [](const testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

// Without /v nothing is read back: the wrong bytes pass (as the system copy
// said they would), which is what the switch is for.
TEST_F(VerifyTable, WithoutTheSwitchNothingIsReadBack) {
    MakeFolder(fx.Source());
    WriteFileText(fx.Source(L"a.bin"), "abc");
    job.options.verify = false;
    CorruptingCopy seam(1);

    CopyTree(job, TreeFixture::kShownSource, fx.Target());

    EXPECT_EQ(CorruptingCopy::calls, 1);
    EXPECT_EQ(job.outcome.counters.files, 1);
    EXPECT_EQ(job.outcome.filesVerified, 0);
    EXPECT_NE(ReadFileText(fx.Target(L"a.bin")), "abc");
}

// The question after a failed copy says why in words, not as an error code.
TEST_F(VerifyTable, TheQuestionSaysVerificationFailed) {
    MakeFolder(fx.Source());
    WriteFileText(fx.Source(L"a.bin"), "abc");
    job.options.ignoreErrors = false;
    ScriptedPrompts prompts({Answer::Ignore});
    job.collaborators.questions = &prompts;
    CorruptingCopy seam(2);

    CopyTree(job, TreeFixture::kShownSource, fx.Target());

    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, L"Could not copy\rZ:\\src\\a.bin\r   =>\r" + fx.ShownTarget() +
                                         L"\\a.bin\rVerification failed: the copy read back differs from the source");
    EXPECT_EQ(job.outcome.filesFailed, 1);
}

struct CancelCase {
    const char* name;
    bool viaTemporary;
    bool replace;
};

class VerifyCancel : public testing::TestWithParam<CancelCase> {};

// A cancel that comes while a copy is being read back stops the read and
// leaves no copy under the real name, nor a temporary one; a replaced file
// keeps its old content.
TEST_P(VerifyCancel, LeavesNothingOfTheCopy) {
    const CancelCase& c = GetParam();
    TreeFixture fx;
    MakeFolder(fx.Source());
    MakeFolder(fx.Target());
    WriteFileText(fx.Source(L"a.bin"), "new content");
    if (c.replace) WriteFileText(fx.Target(L"a.bin"), "old");
    CorruptingCopy seam(0, /*cancel=*/true);
    CopyControl control;
    CopyCheck check;
    const FileCopyTools tools{CorruptingCopy::Copy, &control, nullptr, &check};

    const DWORD error = c.replace ? ReplaceFileByCopy(fx.Source(L"a.bin"), fx.Target(L"a.bin"), tools)
                                  : CopyNewFile(fx.Source(L"a.bin"), fx.Target(L"a.bin"), c.viaTemporary, tools);

    EXPECT_EQ(error, static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_FALSE(check.verified);
    const Tree expected = c.replace ? Tree{{L"a.bin", "old"}} : Tree{};
    EXPECT_EQ(TreeFixture::ReadTree(fx.Target()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyCancel,
                         testing::Values(CancelCase{"Direct", false, false}, CancelCase{"ViaTemporary", true, false},
                                         CancelCase{"Replacement", true, true}),
                         [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

}  // namespace
