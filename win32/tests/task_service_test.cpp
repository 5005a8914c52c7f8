// The real task scheduler of the system the tests run on: a task registered
// from its definition in a folder of its own, replaced and deleted. (Wine
// keeps a registered task without its actions and triggers, and lists no
// tasks: what the definition says is tested where it is written, the list
// with the dialog's own scheduler and by hand on Windows.)
#include <gtest/gtest.h>

#include "win32/task_service.h"
#include "win32/who_can_change.h"

namespace {

constexpr wchar_t kDefinition[] =
    L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
    L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
    L"<Triggers><CalendarTrigger><StartBoundary>2026-12-14T02:00:00</StartBoundary>"
    L"<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay></CalendarTrigger></Triggers>"
    L"<Principals><Principal id=\"Author\"><UserId>S-1-5-18</UserId><RunLevel>HighestAvailable</RunLevel>"
    L"</Principal></Principals>"
    L"<Settings><StartWhenAvailable>true</StartWhenAvailable></Settings>"
    L"<Actions Context=\"Author\"><Exec><Command>C:\\windows\\system32\\cmd.exe</Command>"
    L"<Arguments>/c exit 0</Arguments></Exec></Actions></Task>";

TEST(SystemTaskScheduler, RegistersReplacesAndDeletesInItsFolder) {
    // A folder of the test's own, made by the first registration.
    SystemTaskScheduler scheduler(L"\\VantorelTest" + std::to_wstring(GetCurrentProcessId()));
    ASSERT_TRUE(scheduler.TakesDefinitions());

    EXPECT_EQ(scheduler.Register(L"Nightly copy", kDefinition), std::nullopt);
    EXPECT_EQ(scheduler.Register(L"Weekend copy", kDefinition), std::nullopt);
    EXPECT_EQ(scheduler.Register(L"Nightly copy", kDefinition), std::nullopt) << "a task is replaced";
    EXPECT_EQ(scheduler.Delete(L"Weekend copy"), std::nullopt);
    // Deleted, it is not there to delete again.
    const std::optional<std::wstring> gone = scheduler.Delete(L"Weekend copy");
    ASSERT_TRUE(gone);
    EXPECT_NE(gone->find(L"was not deleted.\rError code: "), std::wstring::npos);
    EXPECT_EQ(scheduler.Delete(L"Nightly copy"), std::nullopt);

    // A definition the scheduler cannot read is refused with its reason.
    const std::optional<std::wstring> refused = scheduler.Register(L"Broken", L"<Task>");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find(L"\"Broken\" was not created.\rError code: 0x"), std::wstring::npos);
}

// Who may change a file or folder, read from its owner and access list.
TEST(WhoCanChange, OnlyTheSystemTheAdministratorsAndTrustedInstallerAreTrusted) {
    const DWORD read = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
    struct Case {
        const char* what;
        ObjectAccess access;
        std::vector<std::wstring> others;
    };
    const std::wstring installer = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    const Case cases[] = {
        {"Program Files", {installer, true, {{L"S-1-5-18", FILE_ALL_ACCESS, true, false},
                                             {L"S-1-5-32-544", FILE_ALL_ACCESS, true, false},
                                             {L"S-1-5-32-545", read, true, false},
                                             {L"S-1-3-0", GENERIC_ALL, true, true}}}, {}},
        {"users may add files", {L"S-1-5-32-544", true, {{L"S-1-5-32-545", FILE_ADD_FILE | read, true, false}}},
         {L"S-1-5-32-545"}},
        {"users may delete what is inside", {L"S-1-5-32-544", true, {{L"S-1-5-32-545", FILE_DELETE_CHILD, true, false}}},
         {L"S-1-5-32-545"}},
        {"a user may change the list", {L"S-1-5-32-544", true, {{L"S-1-5-21-9-1001", WRITE_DAC, true, false}}},
         {L"S-1-5-21-9-1001"}},
        {"generic write", {L"S-1-5-32-544", true, {{L"S-1-1-0", GENERIC_WRITE, true, false}}}, {L"S-1-1-0"}},
        {"a denial changes nothing", {L"S-1-5-32-544", true, {{L"S-1-5-32-545", FILE_WRITE_DATA, false, false}}}, {}},
        {"a user's own file", {L"S-1-5-21-9-1001", true, {{L"S-1-5-21-9-1001", FILE_ALL_ACCESS, true, false}}},
         {L"S-1-5-21-9-1001"}},
        {"no list at all", {L"S-1-5-18", false, {}}, {L"S-1-1-0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(OthersWhoCanChange(c.access), c.others) << c.what;
}

}  // namespace
