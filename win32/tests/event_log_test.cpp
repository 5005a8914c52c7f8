// The program's registration as a source of the Application event log, and
// writing an event. Wine's event log keeps nothing, so what the events say
// is checked where they are made (shell/run_event) and in the shipped
// programs' message tables (e2e); the registration is tried on a key of its
// own below HKEY_CURRENT_USER instead of the log's.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/text.h"
#include "win32/event_log.h"
#include "win32/event_source_key.h"
#include "win32/handles.h"

namespace {

constexpr wchar_t kProgram[] = L"C:\\Program Files\\Vantorel\\vantorel.exe";

struct KeyCase {
    const char* name;
    EventSourceKeyValues values;
    bool needsWriting;
};

TEST(EventSourceKey, WrittenWhenMissingIncompleteOrNamingAnotherFile) {
    const KeyCase cases[] = {
        {"no key or no values", {}, true},
        {"no message file", {std::nullopt, kEventTypesSupported}, true},
        {"no types", {kProgram, std::nullopt}, true},
        {"other types", {kProgram, DWORD{EVENTLOG_ERROR_TYPE}}, true},
        {"the program moved", {L"D:\\Tools\\vantorel.exe", kEventTypesSupported}, true},
        {"another program of that name", {L"C:\\Program Files\\Vantorel\\vantorel2.exe", kEventTypesSupported}, true},
        {"this program", {kProgram, kEventTypesSupported}, false},
        {"this program, other letter case", {L"c:\\PROGRAM FILES\\vantorel\\Vantorel.EXE", kEventTypesSupported},
         false},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(EventSourceKeyNeedsWriting(c.values, kProgram), c.needsWriting) << c.name;
    }
}

// A log key of the test's own below HKEY_CURRENT_USER, removed afterwards.
class EventSourceKeyTest : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kLogKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kLogKey); }

    // The message file value and its type, and TypesSupported.
    struct Stored {
        std::wstring messageFile;
        DWORD messageFileType = REG_NONE;
        DWORD types = 0;
    };
    static Stored Read() {
        Stored stored;
        UniqueRegKey key;
        const std::wstring path = std::wstring(kLogKey) + L"\\Vantorel";
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()), ERROR_SUCCESS);
        wchar_t text[MAX_PATH] = {};
        DWORD bytes = sizeof text;
        RegQueryValueExW(key.Get(), L"EventMessageFile", nullptr, &stored.messageFileType,
                         reinterpret_cast<BYTE*>(text), &bytes);
        stored.messageFile = text;
        DWORD type = 0;
        bytes = sizeof stored.types;
        RegQueryValueExW(key.Get(), L"TypesSupported", nullptr, &type, reinterpret_cast<BYTE*>(&stored.types), &bytes);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        return stored;
    }
    static DWORD Register(const std::wstring& file, bool* written) {
        return RegisterEventSourceKey(HKEY_CURRENT_USER, kLogKey, L"Vantorel", file, written);
    }
    static constexpr wchar_t kLogKey[] = L"Software\\Vantorel tests\\EventLog\\Application";
};

TEST_F(EventSourceKeyTest, FirstRunWritesTheKeyLaterRunsLeaveIt) {
    bool written = false;
    ASSERT_EQ(Register(kProgram, &written), 0u);
    EXPECT_TRUE(written);
    Stored stored = Read();
    EXPECT_EQ(stored.messageFile, kProgram);
    EXPECT_EQ(stored.messageFileType, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(stored.types, 7u);

    ASSERT_EQ(Register(kProgram, &written), 0u);
    EXPECT_FALSE(written) << "the key named this program already";

    // The program was moved: the key follows it.
    ASSERT_EQ(Register(L"D:\\Tools\\vantorel.exe", &written), 0u);
    EXPECT_TRUE(written);
    EXPECT_EQ(Read().messageFile, L"D:\\Tools\\vantorel.exe");
}

TEST_F(EventSourceKeyTest, AKeyThatCannotBeCreatedGivesTheSystemsError) {
    bool written = true;
    // No key to create it below (a root that is no open key): the error comes back, nothing is written.
    const DWORD error = RegisterEventSourceKey(nullptr, kLogKey, L"Vantorel", kProgram, &written);
    EXPECT_NE(error, 0u) << WideToUtf8(ErrorCodeText(error));
    EXPECT_FALSE(written);
}

// The value is expanded where it is read: a folder named "%windir%" would
// point Event Viewer at another file.
TEST_F(EventSourceKeyTest, AFilePathThatWouldBeExpandedIsRefused) {
    bool written = true;
    EXPECT_EQ(Register(L"C:\\Users\\Public\\%windir%\\vantorel.exe", &written),
              static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_FALSE(written);
    UniqueRegKey key;
    const std::wstring path = std::wstring(kLogKey) + L"\\Vantorel";
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()), ERROR_SUCCESS);
}

TEST(EventLog, AnEventWithItsStringsIsAccepted) {
    const EventEntry event{EVENTLOG_WARNING_TYPE, 1001, {L"S:\\data\\*.*", L"T:\\out", L"Copied 3 files.", L"none"}};
    EXPECT_EQ(WriteApplicationEvent(L"Vantorel tests", event), 0u);
    EXPECT_EQ(WriteApplicationEvent(L"Vantorel tests", EventEntry{}), 0u) << "an event without strings";
}

}  // namespace
