// The schedule dialog with a scheduler of the test's: what it registers,
// what it refuses and says, what it asks before it replaces or deletes.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

#include "shell/schedule_dialog.h"
#include "shell/nightly_run.h"
#include "testing/paths.h"
#include "testing/ui.h"

namespace {

// Each character is cast to char. This is used so gtest can print and compare the text in failure
// messages.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// A TaskScheduler that keeps its tasks in memory. It records every registration and deletion, and
// keeps names in step, so the dialog's list shows what was added or removed.
class FakeScheduler : public TaskScheduler {
public:
    // When this is false, the dialog shows a schtasks command and registers nothing.
    bool takesDefinitions = true;
    std::vector<std::wstring> names;
    std::vector<std::pair<std::wstring, std::wstring>> registered;  // name, definition
    std::vector<std::wstring> deleted;
    // When set, every Register call returns this text and records nothing.
    std::optional<std::wstring> failure;

    bool TakesDefinitions() override { return takesDefinitions; }
    std::vector<std::wstring> TaskNames() override { return names; }
    // A name is added to names only if it is not already there, so replacing a task leaves a
    // single entry.
    std::optional<std::wstring> Register(const std::wstring& name, const std::wstring& xml) override {
        if (failure) return failure;
        registered.emplace_back(name, xml);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        return std::nullopt;
    }
    // Delete always succeeds. It records the name and removes every matching entry from names.
    std::optional<std::wstring> Delete(const std::wstring& name) override {
        deleted.push_back(name);
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
        return std::nullopt;
    }
};

constexpr wchar_t kAdmins[] = L"S-1-5-32-544";
constexpr wchar_t kUsers[] = L"S-1-5-32-545";
// The program and its folder are the two paths that the access table starts with. ReadAccess finds
// entries by exact path text.
constexpr wchar_t kProgram[] = L"C:\\Program Files\\Vantorel\\vantorel.exe";
constexpr wchar_t kProgramFolder[] = L"C:\\Program Files\\Vantorel";

// As Windows gives a folder of Program Files: the system and the
// administrators change it, users read and run.
ObjectAccess AdminsOnly() {
    return ObjectAccess{kAdmins, true,
                        {{L"S-1-5-18", FILE_ALL_ACCESS, true, false},
                         {kAdmins, FILE_ALL_ACCESS, true, false},
                         {kUsers, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, true, false}}};
}

// The fixture replaces the dialog's message box, permission reader and folder maker with functions
// that use its own fields. Each test can then script the answers and the permissions and read back
// what happened.
class ScheduleDialogTest : public testing::Test {
protected:
    // Also again within a test, for each case of a table.
    void SetUp() override {
        // SetUp runs again for each row of a table, so every field is cleared first. The dialog
        // was built with scheduler, so it is dropped before scheduler is overwritten.
        dialog.reset();
        scheduler = FakeScheduler();
        boxes.clear();
        answers.clear();
        access.clear();
        madeFolders.clear();
        source = FreshTempFolder(L"schedule-source");
        // This folder does not exist yet, so creating a task has to make it. The tests check that
        // through madeFolders.
        logs = FreshTempFolder(L"schedule-logs") + L"Logs";  // not there yet
        ScheduleDialogArgs args;
        args.run.sourceFolder = source;
        args.run.mask = L"*.*";
        args.run.targetFolder = L"E:\\Backup";
        args.program = kProgram;
        args.logFolder = logs;
        // The first day and the time field together give the StartBoundary that the registered
        // definition is checked for.
        args.firstDay = L"2026-12-14";
        // The computer name shows in the account note followed by "$".
        args.computer = L"PC42";
        dialog = std::make_unique<ScheduleDialog>(args, scheduler);
        // Every box is recorded. Queued answers are used front first, and once the queue is empty
        // the box's default button answers, or Ok. A confirmation whose default is No is therefore
        // declined unless a test queues Yes.
        dialog->ShowBox = [this](const MessageBoxArgs& box) {
            boxes.push_back(box);
            if (answers.empty()) return box.defaultButton.value_or(Answer::Ok);
            const Answer answer = answers.front();
            answers.pop_front();
            return answer;
        };
        // Only paths in the access table can be read. Any other path fails with access denied,
        // which the "cannot be read" case uses by erasing the folder's entry.
        dialog->ReadAccess = [this](const std::wstring& path, DWORD* error) -> std::optional<ObjectAccess> {
            const auto found = access.find(path);
            if (found != access.end()) return found->second;
            *error = ERROR_ACCESS_DENIED;
            return std::nullopt;
        };
        // Reports success and records the path without creating anything on disk.
        dialog->MakeLogFolder = [this](const std::wstring& path, DWORD*) {
            madeFolders.push_back(path);
            return true;
        };
        // Both paths start as administrators-only, so a test that changes nothing passes the
        // permission check.
        access[kProgram] = AdminsOnly();
        access[kProgramFolder] = AdminsOnly();
    }
    // Pending messages are pumped after Create, so the dialog has finished filling its controls
    // before a test reads them.
    void Open() {
        dialog->Create(nullptr);
        PumpMessages(3);
    }
    // SendMessageW does not return until the button has been handled, so the click's effects are
    // complete when Click returns.
    void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }
    std::wstring LastBox() const { return boxes.empty() ? L"" : boxes.back().text; }

    std::wstring source, logs;
    FakeScheduler scheduler;
    std::unique_ptr<ScheduleDialog> dialog;
    std::vector<MessageBoxArgs> boxes;
    std::deque<Answer> answers;
    std::map<std::wstring, ObjectAccess> access;
    std::vector<std::wstring> madeFolders;
};

// Other copy is added to the scheduler only after Open, yet it is listed after the task is
// created. So the list is read again after registering.
TEST_F(ScheduleDialogTest, CreatesTheTaskItShowsTheCommandOf) {
    Open();
    scheduler.names = {L"Other copy"};
    const std::wstring shown = dialog->commandField.Text();
    const std::wstring log = logs + L"\\Nightly copy.log";
    NightlyRun run;
    run.sourceFolder = source;
    run.mask = L"*.*";
    run.targetFolder = L"E:\\Backup";
    run.logPath = log;
    // The command shown must match one built from the same run. That includes a default log named
    // after the task inside the log folder.
    EXPECT_EQ(Narrow(shown), Narrow(CommandLineText(kProgram, NightlyParameters(run))));
    EXPECT_TRUE(Has(shown, L" /m:30 /v /q /l \"" + log + L"\"")) << Narrow(shown);
    EXPECT_TRUE(Has(TextOf(GetDlgItem(dialog->Handle(), kIdAccountNote)), L"(PC42$)"));
    // Read, not edited, and copied whole as selected.
    EXPECT_TRUE(GetWindowLongW(dialog->commandField.Handle(), GWL_STYLE) & ES_READONLY);
    // Everything is selected and copied, then read back from the clipboard as Unicode text to
    // compare with the field.
    SendMessageW(dialog->commandField.Handle(), EM_SETSEL, 0, -1);
    SendMessageW(dialog->commandField.Handle(), WM_COPY, 0, 0);
    std::wstring copied;
    if (OpenClipboard(dialog->Handle())) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            // The text is copied into the string while the clipboard memory is still locked.
            copied = static_cast<const wchar_t*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    EXPECT_EQ(Narrow(copied), Narrow(shown));

    // Weekdays, another time.
    dialog->timeField.SetText(L"23:15");
    Click(dialog->onDaysButton.Handle());
    Click(dialog->weekdayBoxes[1].Handle());  // Monday off: Tuesday to Friday stay
    Click(dialog->createButton.Handle());

    // The last box is printed so a failed registration shows its reason.
    ASSERT_EQ(scheduler.registered.size(), 1u) << Narrow(LastBox());
    const auto& [name, xml] = scheduler.registered[0];
    EXPECT_EQ(name, L"Nightly copy");
    // The time entered as 23:15 gains ":00" seconds in the definition.
    EXPECT_TRUE(Has(xml, L"<StartBoundary>2026-12-14T23:15:00</StartBoundary>"));
    EXPECT_TRUE(Has(xml, L"<DaysOfWeek><Tuesday /><Wednesday /><Thursday /><Friday /></DaysOfWeek>"));
    EXPECT_TRUE(Has(xml, L"<Command>" + std::wstring(kProgram) + L"</Command>"));
    // Inside the XML, the quotes around the log path are written as &quot;.
    EXPECT_TRUE(Has(xml, L"/m:30 /v /q /l &quot;" + log + L"&quot;</Arguments>"));
    // The log's folder made (for the administrators only), the task listed and chosen.
    EXPECT_EQ(madeFolders, std::vector<std::wstring>{logs});
    EXPECT_EQ(dialog->taskList.Items(), (std::vector<std::wstring>{L"Other copy", L"Nightly copy"}));
    EXPECT_EQ(dialog->taskList.Chosen().value_or(L""), L"Nightly copy");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::Information);
    EXPECT_TRUE(Has(LastBox(), L"on the days chosen at 23:15, as the local system account")) << Narrow(LastBox());
}

// Turning verify off removes /v, turning permissions on adds /p, 7 kept days gives /m:7, and an
// empty log drops /l. Turning mirror off removes /m altogether.
TEST_F(ScheduleDialogTest, EveryChangeShowsInTheCommand) {
    Open();
    Click(dialog->verifyBox.Handle());
    Click(dialog->permissionsBox.Handle());
    dialog->keepDaysField.SetText(L"7");
    dialog->logField.SetText(L"");
    const std::wstring shown = dialog->commandField.Text();
    EXPECT_TRUE(Has(shown, L" /m:7 /p /q")) << Narrow(shown);
    EXPECT_FALSE(Has(shown, L"/v"));
    EXPECT_FALSE(Has(shown, L"/l"));
    Click(dialog->mirrorBox.Handle());
    EXPECT_FALSE(Has(dialog->commandField.Text(), L"/m"));
}

// Bad input: the dialog says what is wrong and registers nothing.
TEST_F(ScheduleDialogTest, WhatCannotRunIsSaidAndNothingIsRegistered) {
    // Each change is applied to an opened dialog before Create is clicked.
    struct Case {
        const char* what;
        std::function<void(ScheduleDialog&)> change;
        const wchar_t* says;
    };
    const Case cases[] = {
        {"a time that does not exist", [](ScheduleDialog& d) { d.timeField.SetText(L"24:30"); },
         L"There is no time \"24:30\""},
        {"no weekday", [](ScheduleDialog& d) {
             d.everyDayButton.SetChecked(false);
             d.onDaysButton.SetChecked(true);
             for (CheckBox& day : d.weekdayBoxes) day.SetChecked(false);
         }, L"Choose the days"},
        {"no name", [](ScheduleDialog& d) { d.nameField.SetText(L""); }, L"Give the task a name"},
        {"a name with a colon", [](ScheduleDialog& d) { d.nameField.SetText(L"a:b"); }, L"cannot hold"},
        {"no time limit", [](ScheduleDialog& d) { d.limitField.SetText(L"0"); }, L"time limit"},
        {"days kept that are no number", [](ScheduleDialog& d) { d.keepDaysField.SetText(L"x"); }, L"days removed files"},
        {"a log without a full path", [](ScheduleDialog& d) { d.logField.SetText(L"night.log"); }, L"full path"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh fixture state and dialog, so boxes from earlier cases do not
        // count.
        SetUp();
        Open();
        c.change(*dialog);
        Click(dialog->createButton.Handle());
        // No log folder is made either, so the input is refused before anything is changed on
        // disk.
        EXPECT_TRUE(scheduler.registered.empty()) << c.what;
        EXPECT_TRUE(madeFolders.empty()) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].kind, MessageKind::Error) << c.what;
        EXPECT_TRUE(Has(LastBox(), c.says)) << c.what << ": " << Narrow(LastBox());
        EXPECT_TRUE(Has(LastBox(), L"No task was created.")) << c.what;
        dialog.reset();
    }
}

// A source or target the copy would refuse, from the main window's fields.
TEST(ScheduleDialogJob, ASourceOrTargetTheCopyWouldRefuseIsSaid) {
    // This test has no fixture, so the dialog keeps its own permission reader and folder maker.
    // CreateTask is called directly, and its return value is checked.
    const std::wstring there = FreshTempFolder(L"schedule-job");
    struct Case {
        const char* what;
        std::wstring source, target;
        const wchar_t* says;
    };
    // The "no target" row expects empty text, which any box contains. That row checks only that
    // one box came and nothing was registered.
    const Case cases[] = {
        {"a source not there", there + L"gone", L"E:\\Backup", L"the folder was not found"},
        {"a source on a share", L"\\\\server\\data", L"E:\\Backup", L"Only folders on local drives"},
        {"no target", there, L"", L""},
        {"a relative target", there, L"Backup", L"full path"},
    };
    for (const Case& c : cases) {
        FakeScheduler scheduler;
        ScheduleDialogArgs args;
        args.run.sourceFolder = c.source;
        args.run.targetFolder = c.target;
        args.program = kProgram;
        args.logFolder = there + L"Logs";
        args.firstDay = L"2026-12-14";
        // scheduler is declared before dialog, so it is destroyed after it.
        ScheduleDialog dialog(args, scheduler);
        std::vector<MessageBoxArgs> boxes;
        dialog.ShowBox = [&boxes](const MessageBoxArgs& box) {
            boxes.push_back(box);
            return Answer::Ok;
        };
        dialog.Create(nullptr);
        EXPECT_FALSE(dialog.CreateTask()) << c.what;
        EXPECT_TRUE(scheduler.registered.empty()) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_TRUE(Has(boxes[0].text, c.says)) << c.what << ": " << Narrow(boxes[0].text);
    }
}

TEST_F(ScheduleDialogTest, AnExistingTaskIsReplacedOnlyAfterAsking) {
    scheduler.names = {L"Nightly copy", L"Weekend copy"};
    Open();
    EXPECT_EQ(dialog->taskList.Items().size(), 2u);
    // Choosing a task in the list takes its name.
    dialog->taskList.Choose(L"Weekend copy");
    // The item was chosen in code, so the list's selection change is sent by hand. That is what
    // copies the chosen name into the name field.
    SendMessageW(dialog->Handle(), WM_COMMAND, MAKEWPARAM(kIdTaskList, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(dialog->taskList.Handle()));
    EXPECT_EQ(dialog->nameField.Text(), L"Weekend copy");

    // No declines the replacement, and No is also the box's default button.
    answers = {Answer::No};
    Click(dialog->createButton.Handle());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::Confirmation);
    EXPECT_TRUE(Has(boxes[0].text, L"\"Weekend copy\" exists. Replace it?"));
    EXPECT_EQ(boxes[0].defaultButton, Answer::No);
    EXPECT_TRUE(scheduler.registered.empty());

    // The name compared as the scheduler does, without regard to case.
    dialog->nameField.SetText(L"WEEKEND COPY");
    answers = {Answer::Yes};
    Click(dialog->createButton.Handle());
    ASSERT_EQ(scheduler.registered.size(), 1u);
    EXPECT_TRUE(Has(boxes[1].text, L"Replace it?"));
}

// The system's account runs the program: when others may change the
// program, its folder or the log's folder, they could run anything with
// the system's rights. Nothing is registered then.
TEST_F(ScheduleDialogTest, WhatOthersMayChangeIsNotRunByTheSystem) {
    // Each change edits the access table, and for the log's folder it creates the folder first.
    struct Case {
        const char* what;
        std::function<void(std::map<std::wstring, ObjectAccess>&, const std::wstring& logs)> change;
        const wchar_t* says;
    };
    const Case cases[] = {
        {"users may add files to the program's folder",
         [](auto& access, const std::wstring&) {
             access[kProgramFolder].entries.push_back({kUsers, FILE_ADD_FILE, true, false});
         },
         L"the program's folder"},
        {"a user owns the program",
         [](auto& access, const std::wstring&) { access[kProgram].owner = L"S-1-5-21-1-2-3-1001"; }, L"the program \""},
        {"no access list on the program", [](auto& access, const std::wstring&) { access[kProgram].hasList = false; },
         L"the program \""},
        {"the permissions cannot be read", [](auto& access, const std::wstring&) { access.erase(kProgramFolder); },
         L"Cannot read who may change"},
        {"users may write into the log's folder",
         [](auto& access, const std::wstring& logs) {
             // The folder is really created, so the dialog finds it and reads its permissions
             // instead of making it.
             CreateDirectoryW(logs.c_str(), nullptr);
             access[logs] = AdminsOnly();
             access[logs].entries.push_back({kUsers, FILE_WRITE_DATA | FILE_APPEND_DATA, true, false});
         },
         L"the log's folder"},
    };
    for (const Case& c : cases) {
        SetUp();
        // The permissions are changed before the dialog opens.
        c.change(access, logs);
        Open();
        Click(dialog->createButton.Handle());
        EXPECT_TRUE(scheduler.registered.empty()) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].kind, MessageKind::Error) << c.what;
        EXPECT_TRUE(Has(LastBox(), c.says)) << c.what << ": " << Narrow(LastBox());
        dialog.reset();
    }
    // What is only inherited by new files, and what a user may merely read
    // or run, changes nothing: such a program is scheduled.
    SetUp();
    // This entry grants full access, but only to new files, as the comment above says. The program
    // is still scheduled.
    access[kProgramFolder].entries.push_back({L"S-1-3-0", FILE_ALL_ACCESS, true, true});  // CREATOR OWNER
    CreateDirectoryW(logs.c_str(), nullptr);
    access[logs] = AdminsOnly();
    Open();
    Click(dialog->createButton.Handle());
    EXPECT_EQ(scheduler.registered.size(), 1u) << Narrow(LastBox());
    // The log's folder already existed, so the dialog did not make one.
    EXPECT_TRUE(madeFolders.empty()) << "the log's folder was there";
}

// With takesDefinitions false, the command shown is a schtasks line run as SYSTEM. Clicking Create
// registers nothing and shows one box.
TEST_F(ScheduleDialogTest, AnOldTaskSchedulerGetsTheSchtasksCommand) {
    scheduler.takesDefinitions = false;
    Open();
    const std::wstring shown = dialog->commandField.Text();
    EXPECT_EQ(shown.rfind(L"schtasks /create /tn \"Vantorel Nightly copy\" /sc daily /st 02:00:00 /ru SYSTEM /tr ", 0),
              0u)
        << Narrow(shown);
    // The program's path is wrapped in backslash-escaped quotes, so the quotes survive inside the
    // /tr text.
    EXPECT_TRUE(Has(shown, L"\\\"" + std::wstring(kProgram) + L"\\\""));
    Click(dialog->createButton.Handle());
    EXPECT_TRUE(scheduler.registered.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Has(LastBox(), L"Windows XP and Server 2003"));
}

// Delete with nothing chosen asks for a choice. No keeps the task, and Yes deletes it and removes
// it from the list.
TEST_F(ScheduleDialogTest, DeletesTheChosenTaskAfterAsking) {
    scheduler.names = {L"Nightly copy", L"Weekend copy"};
    Open();
    Click(dialog->deleteButton.Handle());
    EXPECT_TRUE(Has(LastBox(), L"Choose the task"));
    dialog->taskList.Choose(L"Weekend copy");
    answers = {Answer::No};
    Click(dialog->deleteButton.Handle());
    EXPECT_TRUE(scheduler.deleted.empty());
    EXPECT_TRUE(Has(LastBox(), L"Delete the task \"Weekend copy\"?"));
    answers = {Answer::Yes};
    Click(dialog->deleteButton.Handle());
    EXPECT_EQ(scheduler.deleted, std::vector<std::wstring>{L"Weekend copy"});
    EXPECT_EQ(dialog->taskList.Items(), std::vector<std::wstring>{L"Nightly copy"});
}

TEST_F(ScheduleDialogTest, ARegistrationTheSchedulerRefusesIsShown) {
    // The scheduler's text holds a bare "\r", and the box shows exactly that text with nothing
    // added.
    scheduler.failure = L"The task \"Nightly copy\" was not created.\rError code: 5 (Access denied.)";
    Open();
    EXPECT_FALSE(dialog->CreateTask());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::Error);
    EXPECT_EQ(LastBox(), *scheduler.failure);
}

}  // namespace
