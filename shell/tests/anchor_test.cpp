/*
 * Tests AnchorAddress, which turns a link key into the address it opens, and InfoDocument, the
 * info window's text. Keys match whole, with only ASCII letters compared without case: a prefix,
 * an extension, a leading blank or a non-ASCII letter opens nothing. The document tests check that
 * every link key it uses opens a page, and that its blocks keep their order of headings, bullets,
 * empty blocks and one paragraph.
 */
#include <gtest/gtest.h>

#include "shell/info_text.h"

namespace {

struct AnchorCase {
    const char* key;
    // A null `expected` means the case passes only when no address comes back.
    const char* expected;  // nullptr: nothing opens
};

class AnchorAddressTest : public testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorAddressTest, MatchesKeyIgnoringAsciiCase) {
    const AnchorCase& c = GetParam();
    std::optional<std::string> address = AnchorAddress(c.key);
    if (c.expected) {
        ASSERT_TRUE(address.has_value()) << c.key;
        EXPECT_EQ(*address, c.expected);
    } else {
        // value_or("") lets the failure message show the address that wrongly opened.
        EXPECT_FALSE(address.has_value()) << c.key << " opened " << address.value_or("");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AnchorAddressTest,
    testing::Values(AnchorCase{"help", "https://orrindale.example/vantorel/help/"},
                    AnchorCase{"HELP", "https://orrindale.example/vantorel/help/"},
                    AnchorCase{"hElP", "https://orrindale.example/vantorel/help/"},
                    AnchorCase{"quillmark", "https://orrindale.example/quillmark/"},
                    AnchorCase{"HarbourLog", "https://orrindale.example/harbourlog/"},
                    AnchorCase{"DRIFTSYNC", "https://orrindale.example/driftsync/"},
                    AnchorCase{"tessarin", "https://orrindale.example/tessarin/"},
                    AnchorCase{"LumenPad", "https://orrindale.example/lumenpad/"},
                    AnchorCase{"batch", nullptr},      // the link text "batch" has the key "help"
                    AnchorCase{"", nullptr},
                    AnchorCase{"hel", nullptr},
                    AnchorCase{"helpx", nullptr},
                    AnchorCase{" help", nullptr},
                    AnchorCase{"h\xC9LP", nullptr}));  // only ASCII letters fold

// Every link in the info text leads somewhere, and the links the window
// shows are exactly the help page and the five products.
TEST(InfoDocument, EveryLinkKeyOpensAPage) {
    RichDocument info = InfoDocument();
    int links = 0, helpLinks = 0;
    std::vector<std::string> products;
    for (const RichBlock& block : info.blocks) {
        for (const RichRun& run : block.runs) {
            // Runs with an empty link are plain text and take no part in the counts.
            if (run.link.empty()) continue;
            ++links;
            EXPECT_TRUE(AnchorAddress(run.link).has_value()) << run.link;
            // Any key other than "help" counts as a product; the test does not check that the five
            // are distinct.
            if (run.link == "help") ++helpLinks;
            else products.push_back(run.link);
        }
    }
    // 7 links = the 2 help links + the 5 product links checked below.
    EXPECT_EQ(links, 7);
    EXPECT_EQ(helpLinks, 2);  // "batch" and "help"
    EXPECT_EQ(products.size(), 5u);
}

TEST(InfoDocument, HeadingsAndBulletsInOrder) {
    RichDocument info = InfoDocument();
    ASSERT_EQ(info.blocks.size(), 13u);
    EXPECT_EQ(info.blocks[0].kind, RichBlockKind::Heading);
    EXPECT_EQ(info.blocks[0].runs[0].text, L"This program lets you:");
    for (int i : {1, 2, 3, 8, 9, 10, 11, 12}) EXPECT_EQ(info.blocks[i].kind, RichBlockKind::Bullet) << i;
    // Blocks 4 and 6 have no runs, so they hold no text.
    EXPECT_TRUE(info.blocks[4].runs.empty());
    EXPECT_TRUE(info.blocks[6].runs.empty());
    EXPECT_EQ(info.blocks[7].kind, RichBlockKind::Heading);
    EXPECT_EQ(info.blocks[7].runs[0].text, L"Check out our other products:");
    std::wstring paragraph;
    // The paragraph may be split over several runs, so their texts are joined before the whole is
    // compared.
    for (const RichRun& run : info.blocks[5].runs) paragraph += run.text;
    EXPECT_EQ(paragraph,
              L"Vantorel uses Microsoft's Volume Shadow Services (VSS), allowing you to create temporary "
              L"\"shadows\" of your drive even if it is currently in use. See our help page.");
}

}  // namespace
