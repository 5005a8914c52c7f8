/*
 * Tests the edition seam the snapshot service asks through. The version answers are checked as
 * pure functions over hand-made records. Server detection is checked against the real
 * ProductOptions registry key, which a fixture saves before each case and rebuilds afterwards. The
 * WOW64 question is checked through fake query functions that record the handle they were given.
 * The scoped override is checked to decide what CurrentEdition returns, nesting and unwinding with
 * C++ scopes. The helpers ServerProduct and Wow64 report a failed question as a test failure but
 * still hand back the answer, so the test goes on to compare it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "snapshot/edition.h"
#include "snapshot/tests/fake_edition.h"
#include "snapshot/tests/handle_count.h"
#include "win32/handles.h"

namespace {

// The edition's answers, failing the test when a question fails.
bool ServerProduct(const Edition& edition) {
    // Starts false, so a question that fails without writing the flag reads as no server; EXPECT
    // rather than ASSERT keeps the test running to its own check.
    bool server = false;
    std::string why;
    EXPECT_TRUE(edition.IsServerProduct(&server, &why)) << why;
    return server;
}

bool Wow64(const Edition& edition) {
    bool wow64 = false;
    std::string why;
    EXPECT_TRUE(edition.IsWow64(&wow64, &why)) << why;
    return wow64;
}

// ---- version tests over a record ----

struct VersionCase {
    const char* name;
    // The cases give the platform first: 2 for NT, as the start-up test expects of the machine,
    // and 1 for the Win9x records.
    VersionRecord record;
    bool nt6OrLater;
    bool nt61OrLater;
    bool nt52;
};

class VersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTest, AnswersFromTheRecord) {
    const VersionCase& c = GetParam();
    EXPECT_EQ(IsNT6OrLater(c.record), c.nt6OrLater);
    EXPECT_EQ(IsNT61OrLater(c.record), c.nt61OrLater);
    EXPECT_EQ(IsNT52(c.record), c.nt52);
}

// Each record is tried against all three answers. For example 6.0 is NT 6 but not 6.1, and 5.2 is
// only NT 5.2. A platform-1 record claiming 6.1 or 5.2 answers false to all three, so the platform
// is checked before the numbers. The all-zero record of a failed query answers false everywhere.
INSTANTIATE_TEST_SUITE_P(
    Records, VersionTest,
    ::testing::Values(VersionCase{"Vista_6_0", {2, 6, 0}, true, false, false},
                      VersionCase{"Seven_6_1", {2, 6, 1}, true, true, false},
                      VersionCase{"Eight_6_2", {2, 6, 2}, true, true, false},
                      VersionCase{"EightOne_6_3", {2, 6, 3}, true, true, false},
                      VersionCase{"Ten_10_0", {2, 10, 0}, true, true, false},
                      VersionCase{"Server2003_5_2", {2, 5, 2}, false, false, true},
                      VersionCase{"XP_5_1", {2, 5, 1}, false, false, false},
                      VersionCase{"Nt4_4_0", {2, 4, 0}, false, false, false},
                      VersionCase{"Win9x_4_10", {1, 4, 10}, false, false, false},
                      VersionCase{"Win9xClaiming_6_1", {1, 6, 1}, false, false, false},
                      VersionCase{"Win9xClaiming_5_2", {1, 5, 2}, false, false, false},
                      VersionCase{"FailedQuery", {0, 0, 0}, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VersionRecordTest, StartUpFillsTheRecordTheMachineEditionReads) {
    // Filled first, so that SystemEdition and the pure functions read the same record; the
    // comparison then holds whatever system runs the test.
    InitVersionRecord();
    const VersionRecord& record = CurrentVersionRecord();
    EXPECT_EQ(record.platformId, 2u);  // every system this test runs on is NT
    EXPECT_GE(record.major, 5u);
    EXPECT_EQ(SystemEdition().IsNT6OrLater(), IsNT6OrLater(record));
    EXPECT_EQ(SystemEdition().IsNT61OrLater(), IsNT61OrLater(record));
    EXPECT_EQ(SystemEdition().IsNT52(), IsNT52(record));
}

// ---- server product from the registry ----

constexpr wchar_t kProductOptions[] = L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions";

// One value of the key as enumerated: its name, registry type and raw bytes, enough to write it
// back unchanged.
struct SavedValue {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};

// Saves the values of the ProductOptions key and puts them back afterwards,
// so each test can change or remove the key in the test prefix.
class ProductTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        HKEY raw = nullptr;
        // Remembered so that TearDown recreates the key only when there was one to begin with.
        keyExisted_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductOptions, 0, KEY_READ, &raw) == ERROR_SUCCESS;
        if (!keyExisted_) return;
        UniqueRegKey key(raw);
        // nameLength and size are set again each round because RegEnumValueW overwrites them with
        // the lengths it returned; the loop ends at the first index that does not succeed.
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD nameLength = 256;
            DWORD type = 0;
            BYTE data[4096];
            DWORD size = sizeof data;
            if (RegEnumValueW(key.Get(), index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
                break;
            // nameLength comes back without the terminating zero, so the name is built from
            // exactly that many characters.
            saved_.push_back({std::wstring(name, nameLength), type, std::vector<BYTE>(data, data + size)});
        }
    }

    void TearDown() override {
        // Removing first drops every value a test wrote, including new ones, before the saved
        // values are written back.
        RemoveKey();
        if (!keyExisted_) return;
        UniqueRegKey key = CreateKey();
        for (const SavedValue& value : saved_) {
            RegSetValueExW(key.Get(), value.name.c_str(), 0, value.type, value.data.data(),
                           static_cast<DWORD>(value.data.size()));
        }
    }

    static UniqueRegKey CreateKey() {
        HKEY raw = nullptr;
        // EXPECT, because ASSERT macros can only be used in functions returning void and this one
        // returns the key.
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductOptions, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &raw, nullptr),
                  ERROR_SUCCESS);
        return UniqueRegKey(raw);
    }

    static void RemoveKey() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProductOptions); }

    static void SetProductType(DWORD type, const void* data, DWORD size) {
        UniqueRegKey key = CreateKey();
        ASSERT_EQ(RegSetValueExW(key.Get(), L"ProductType", 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }

    static void SetProductType(DWORD type, const std::wstring& text) {
        // Text is stored with its terminating zero, as the system stores it.
        SetProductType(type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

private:
    bool keyExisted_ = false;
    std::vector<SavedValue> saved_;
};

struct ProductTypeCase {
    const char* name;
    DWORD type;
    std::wstring text;
    bool server;
};

// The fixture and the parameter interface combined, so each parameterized case gets the same save
// and restore.
class ProductTypeTextTest : public ProductTypeTest, public ::testing::WithParamInterface<ProductTypeCase> {};

// The match ignores case and also accepts REG_EXPAND_SZ, but covers the whole text. "ServerNT "
// with a trailing blank and "Server" alone are no server, and neither is LanmanNT or WinNT.
TEST_P(ProductTypeTextTest, ServerOnlyForServerNTInAnyCase) {
    SetProductType(GetParam().type, GetParam().text);
    EXPECT_EQ(ServerProduct(SystemEdition()), GetParam().server);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ProductTypeTextTest,
    ::testing::Values(ProductTypeCase{"ServerNT", REG_SZ, L"ServerNT", true},
                      ProductTypeCase{"LowerCase", REG_SZ, L"servernt", true},
                      ProductTypeCase{"UpperCase", REG_SZ, L"SERVERNT", true},
                      ProductTypeCase{"ExpandableText", REG_EXPAND_SZ, L"ServerNt", true},
                      ProductTypeCase{"DomainController", REG_SZ, L"LanmanNT", false},
                      ProductTypeCase{"Workstation", REG_SZ, L"WinNT", false},
                      ProductTypeCase{"Empty", REG_SZ, L"", false},
                      ProductTypeCase{"TrailingSpace", REG_SZ, L"ServerNT ", false},
                      ProductTypeCase{"Prefix", REG_SZ, L"Server", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProductTypeTest, TextWithoutTerminatingZeroIsRead) {
    // Eight characters and 16 bytes with no zero after them: the read must stop at the stored size
    // rather than look for a terminator.
    const wchar_t text[] = {L'S', L'e', L'r', L'v', L'e', L'r', L'N', L'T'};
    SetProductType(REG_SZ, text, sizeof text);
    EXPECT_TRUE(ServerProduct(SystemEdition()));
}

TEST_F(ProductTypeTest, AbsentValueIsNoServer) {
    UniqueRegKey key = CreateKey();
    // Only the value goes; the key itself stays, unlike the absent-key case below.
    RegDeleteValueW(key.Get(), L"ProductType");
    EXPECT_FALSE(ServerProduct(SystemEdition()));
}

TEST_F(ProductTypeTest, AbsentKeyIsNoServer) {
    RemoveKey();
    HKEY raw = nullptr;
    // Confirms the key is really gone before the edition is asked, so the case cannot pass on a
    // leftover key.
    ASSERT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductOptions, 0, KEY_READ, &raw), ERROR_SUCCESS);
    EXPECT_FALSE(ServerProduct(SystemEdition()));
}

struct WrongTypeCase {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
};

class ProductTypeWrongTypeTest : public ProductTypeTest, public ::testing::WithParamInterface<WrongTypeCase> {};

TEST_P(ProductTypeWrongTypeTest, FailsWithInvalidDataType) {
    // The raw bytes are stored as given; a number, binary data and a text list are all refused
    // with the same message.
    SetProductType(GetParam().type, GetParam().data.data(), static_cast<DWORD>(GetParam().data.size()));
    bool server = false;
    std::string why;
    EXPECT_FALSE(SystemEdition().IsServerProduct(&server, &why)) << "no failure";
    EXPECT_EQ(why, "Invalid data type for 'ProductType'");
}

INSTANTIATE_TEST_SUITE_P(
    Types, ProductTypeWrongTypeTest,
    ::testing::Values(WrongTypeCase{"Number", REG_DWORD, {1, 0, 0, 0}},
                      WrongTypeCase{"Binary", REG_BINARY, {'S', 0, 'N', 0}},
                      WrongTypeCase{"TextList", REG_MULTI_SZ, {'S', 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProductTypeTest, KeyIsClosedOnEveryPath) {
    // One pass over each way the read can end: a server answer, a wrong-type failure, and an
    // absent value.
    auto readEachWay = [] {
        bool server = false;
        std::string why;
        SetProductType(REG_SZ, L"ServerNT");
        SystemEdition().IsServerProduct(&server, &why);
        SetProductType(REG_DWORD, "\1\0\0\0", 4);
        EXPECT_FALSE(SystemEdition().IsServerProduct(&server, &why));
        UniqueRegKey key = CreateKey();
        RegDeleteValueW(key.Get(), L"ProductType");
        SystemEdition().IsServerProduct(&server, &why);
    };
    readEachWay();  // the system's first-use set-up holds handles of its own
    // Counted only after the first pass; a handle left open on any path would raise the count
    // after the second.
    long before = OpenHandleCount();
    ASSERT_GT(before, 0);
    readEachWay();
    EXPECT_EQ(OpenHandleCount(), before);
}

// ---- WOW64 ----

HANDLE g_queriedProcess = nullptr;

// Each fake records the handle it was asked about, so the test can see that IsWow64With passes the
// caller's process through.
BOOL WINAPI QueryFails(HANDLE process, PBOOL) {
    g_queriedProcess = process;
    return FALSE;
}
BOOL WINAPI ReportsWow64(HANDLE process, PBOOL wow64) {
    g_queriedProcess = process;
    *wow64 = TRUE;
    return TRUE;
}
BOOL WINAPI ReportsNative(HANDLE process, PBOOL wow64) {
    g_queriedProcess = process;
    *wow64 = FALSE;
    return TRUE;
}

struct Wow64Case {
    const char* name;
    IsWow64ProcessFunction query;
    bool wow64;
};

class Wow64Test : public ::testing::TestWithParam<Wow64Case> {};

TEST_P(Wow64Test, AnswersFromTheQuery) {
    HANDLE process = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-7));
    // Starts opposite to the expected answer, so a call that leaves *wow64 untouched fails the
    // check.
    bool wow64 = !GetParam().wow64;
    std::string why;
    EXPECT_TRUE(IsWow64With(GetParam().query, process, &wow64, &why)) << why;
    EXPECT_EQ(wow64, GetParam().wow64);
    // With no query function, no fake runs and nothing is recorded; the missing entry point must
    // still succeed and answer not WOW64.
    if (GetParam().query) {
        EXPECT_EQ(g_queriedProcess, process);
    }
}

INSTANTIATE_TEST_SUITE_P(Queries, Wow64Test,
                         ::testing::Values(Wow64Case{"EntryPointMissing", nullptr, false},
                                           Wow64Case{"Wow64Process", ReportsWow64, true},
                                           Wow64Case{"NativeProcess", ReportsNative, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Wow64ErrorTest, FailedQueryFailsWithBadProcessHandle) {
    bool wow64 = false;
    std::string why;
    // A query that returns FALSE turns the whole question into a failure with this fixed text.
    EXPECT_FALSE(IsWow64With(QueryFails, GetCurrentProcess(), &wow64, &why)) << "no failure";
    EXPECT_EQ(why, "Bad process handle");
}

#ifdef _WIN64
TEST(Wow64MachineTest, SixtyFourBitProgramIsNeverWow64) {
    EXPECT_FALSE(Wow64(SystemEdition()));
}
#else
// The tests run in a 64-bit Wine prefix, as the 32-bit program runs on
// 64-bit Windows: under WoW64, so the snapshot service takes the 64-bit tool.
TEST(Wow64MachineTest, ThirtyTwoBitProgramOnA64BitSystemIsWow64) {
    EXPECT_TRUE(Wow64(SystemEdition()));
}
#endif

// ---- the seam the snapshot service asks through ----

TEST(CurrentEditionTest, InstalledEditionAnswersUntilItsScopeEnds) {
    // With no override installed, the seam answers with the machine's own edition.
    EXPECT_EQ(&CurrentEdition(), &SystemEdition());
    FixedEdition outer;
    outer.wow64 = true;
    outer.nt6OrLater = true;
    {
        ScopedEditionOverride installOuter(outer);
        EXPECT_TRUE(Wow64(CurrentEdition()));
        EXPECT_TRUE(CurrentEdition().IsNT6OrLater());
        FixedEdition inner;
        inner.wow64Error = "Bad process handle";
        {
            ScopedEditionOverride installInner(inner);
            bool wow64 = false;
            std::string why;
            EXPECT_FALSE(CurrentEdition().IsWow64(&wow64, &why));
            EXPECT_EQ(why, "Bad process handle");
            EXPECT_FALSE(CurrentEdition().IsNT6OrLater());
        }
        // Leaving the inner scope restores the outer override, not the system edition: overrides
        // nest like a stack.
        EXPECT_EQ(&CurrentEdition(), &outer);
    }
    EXPECT_EQ(&CurrentEdition(), &SystemEdition());
}

}  // namespace
