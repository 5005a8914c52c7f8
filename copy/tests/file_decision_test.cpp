// The one rule by which the deciding walk, the copy and the dry run decide
// about a file.
#include <gtest/gtest.h>

#include "copy/file_decision.h"

namespace {

// One second, as ten million of the time unit the listing times use; it shifts the target's last
// write.
constexpr uint64_t kSecond = 10000000ull;
// A fixed instant for the source's times; only the difference from it matters.
constexpr uint64_t kNoon = 133000000000000000ull;

struct DecisionCase {
    const char* name;
    bool update, mirror, overwriteAll;
    bool exists;
    int64_t targetSize;
    int64_t targetSecondsLater;  // the target's last write against the source's
    FileAction action;
    bool newerInTarget = false;
};

class DecisionTable : public testing::TestWithParam<DecisionCase> {};

TEST_P(DecisionTable, DecidesByTheOptionsAndWhatTheTargetHolds) {
    const DecisionCase& c = GetParam();
    CopyOptions options;
    options.update = c.update;
    options.mirror = c.mirror;
    ListingEntry source{L"a.txt", FILE_ATTRIBUTE_ARCHIVE, 100, kNoon, kNoon};
    TargetFile old{FILE_ATTRIBUTE_ARCHIVE, c.targetSize,
                   static_cast<uint64_t>(static_cast<int64_t>(kNoon) + c.targetSecondsLater * static_cast<int64_t>(kSecond))};
    // The target is passed in only when it exists and the options update, as the walk lists
    // targets only then; a plain run gets a null target and just the attributes,
    // INVALID_FILE_ATTRIBUTES when absent.
    const bool listed = c.exists && options.Updates();
    const FileDecision decision = DecideFile(options, c.overwriteAll, source, listed ? &old : nullptr,
                                             c.exists ? old.attributes : INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(decision.action, c.action);
    EXPECT_EQ(decision.newerInTarget, c.newerInTarget);
}

// The slack is two seconds either way: +2 and -2 stay unchanged, -3 and +3 are replaced, and +3
// also sets newerInTarget. Without update or mirror, an existing file is asked about unless
// overwriteAll is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecisionTable,
    testing::Values(
        DecisionCase{"NewFile", true, false, false, false, 0, 0, FileAction::kCopyNew},
        DecisionCase{"Unchanged", true, false, false, true, 100, 0, FileAction::kUnchanged},
        DecisionCase{"ChangedBySize", true, false, false, true, 99, 0, FileAction::kReplaceChanged},
        DecisionCase{"TimeWithinTheSlack", true, false, false, true, 100, 2, FileAction::kUnchanged},
        DecisionCase{"TimeEarlierWithinTheSlack", true, false, false, true, 100, -2, FileAction::kUnchanged},
        DecisionCase{"OlderBeyondTheSlack", true, false, false, true, 100, -3, FileAction::kReplaceChanged},
        DecisionCase{"NewerInTheTarget", true, false, false, true, 100, 3, FileAction::kReplaceChanged, true},
        DecisionCase{"MirrorUpdatesToo", false, true, false, true, 100, 0, FileAction::kUnchanged},
        DecisionCase{"MirrorNewerInTheTarget", false, true, false, true, 7, 60, FileAction::kReplaceChanged, true},
        DecisionCase{"PlainRunAsksAboutAnExistingFile", false, false, false, true, 100, 0, FileAction::kAskToReplace},
        DecisionCase{"PlainRunOverwrites", false, false, true, true, 100, 0, FileAction::kReplace},
        DecisionCase{"PlainRunNewFile", false, false, true, false, 0, 0, FileAction::kCopyNew}),
    [](const testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

}  // namespace
