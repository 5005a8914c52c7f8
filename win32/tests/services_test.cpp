/*
 * Tests a set of small Win32 helpers one by one. They cover string-table lookup, turning
 * exceptions into messages, and scoped privilege enabling checked against the process token. They
 * also cover nested WOW64 redirection scopes, OK-box arguments, the wait cursor, folder existence
 * checks, and the shell folder browser driven through ModalStep. Scoped helpers are nested to
 * check that only the outermost restores the earlier state.
 */
#include <gtest/gtest.h>
#include <shlobj.h>

#include <stdexcept>
#include <vector>

#include "common/abort.h"
#include "common/text.h"
#include "resources/resource_ids.h"
#include "win32/folder_browser.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"
#include "win32/guarded_call.h"
#include "win32/message_box.h"
#include "win32/privilege.h"
#include "win32/resource_string.h"
#include "win32/special_folder.h"
#include "testing/ui.h"
#include "win32/window.h"

namespace {

TEST(ResourceString, LocalisableTextsComeFromTheStringTable) {
    EXPECT_EQ(LoadResourceString(IDS_BYTE_SUFFIX), L"B");
    EXPECT_EQ(LoadResourceString(IDS_CONFIRM_CANCEL), L"Do you want to cancel?");
    // An ID missing from the string table gives an empty string.
    EXPECT_EQ(LoadResourceString(9999), L"");
}

TEST(GuardedCall, ErrorsHaveAMessageAndTheSilentAbortHasNone) {
    // "no exception" marks work that returned normally. Otherwise the result is whatever
    // ExceptionMessage makes of the caught exception.
    auto messageOf = [](auto&& work) {
        try {
            work();
        } catch (...) {
            return ExceptionMessage(std::current_exception());
        }
        return std::optional<std::wstring>(L"no exception");
    };
    EXPECT_EQ(messageOf([] { throw std::runtime_error("ERROR something broke"); }), L"ERROR something broke");
    EXPECT_EQ(messageOf([] { throw EAbort(); }), std::nullopt);
    // An exception that is not a std::exception gets the fixed text "Unknown error".
    EXPECT_EQ(messageOf([] { throw 42; }), L"Unknown error");
}

enum class PrivilegeState { Absent, Off, On };

// What this process's token says of a privilege.
PrivilegeState StateOf(const wchar_t* name) {
    LUID luid{};
    // A name the system cannot look up reads as Absent, the same as a privilege the token lacks.
    if (!LookupPrivilegeValueW(nullptr, name, &luid)) return PrivilegeState::Absent;
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return PrivilegeState::Absent;
    DWORD size = 0;
    // The first call only reports the required size. The second fills a buffer of that size.
    GetTokenInformation(token.Get(), TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.Get(), TokenPrivileges, buffer.data(), size, &size)) return PrivilegeState::Absent;
    const auto* held = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < held->PrivilegeCount; ++i) {
        const LUID& each = held->Privileges[i].Luid;
        // LUID has no equality operator, so both halves are compared.
        if (each.LowPart == luid.LowPart && each.HighPart == luid.HighPart)
            return (held->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) ? PrivilegeState::On : PrivilegeState::Off;
    }
    return PrivilegeState::Absent;
}

// The backup privilege is on while a job runs and off again after it; one
// turned on twice stays on until the outer owner goes.
TEST(EnabledPrivilege, IsOnWhileItLivesAndAsItWasAfterwards) {
    ASSERT_EQ(StateOf(SE_BACKUP_NAME), PrivilegeState::Off) << "the test's token should hold it, turned off";
    {
        EnabledPrivilege backup(SE_BACKUP_NAME);
        EXPECT_EQ(backup.Error(), 0u);
        EXPECT_EQ(StateOf(SE_BACKUP_NAME), PrivilegeState::On);
        {
            // The nested scope must not turn the privilege off when it ends, since the outer one
            // still holds it.
            EnabledPrivilege again(SE_BACKUP_NAME);
            EXPECT_EQ(again.Error(), 0u);
        }
        EXPECT_EQ(StateOf(SE_BACKUP_NAME), PrivilegeState::On);
    }
    EXPECT_EQ(StateOf(SE_BACKUP_NAME), PrivilegeState::Off);
}

TEST(EnabledPrivilege, OneTheTokenDoesNotHoldIsAnError) {
    const struct {
        const wchar_t* name;
        DWORD error;
    } cases[] = {{SE_CREATE_TOKEN_NAME, ERROR_NOT_ALL_ASSIGNED}, {L"SeNoSuchPrivilege", ERROR_NO_SUCH_PRIVILEGE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        ASSERT_EQ(StateOf(c.name), PrivilegeState::Absent);
        {
            EnabledPrivilege privilege(c.name);
            EXPECT_EQ(privilege.Error(), c.error);
        }
        EXPECT_EQ(StateOf(c.name), PrivilegeState::Absent);
    }
    // The failed attempts leave the backup privilege as it was.
    EXPECT_EQ(StateOf(SE_BACKUP_NAME), PrivilegeState::Off);
}

// A 32-bit program on 64-bit Windows sees SysWOW64 where it names the system
// folder; Off shows it the real one, On inside it the redirected one again.
// A 64-bit program sees the real one throughout.
TEST(Wow64Redirection, OffShowsTheRealSystemFolderAndOnTheRedirectedOne) {
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring name = L"\\vantorel-redirection-test.txt";
    // Written where the real system folder is, as this program sees it.
    const std::wstring real = std::wstring(windows) + (wow64 ? L"\\Sysnative" : L"\\System32") + name;
    const std::wstring asNamed = std::wstring(windows) + L"\\System32" + name;
    {
        UniqueFileHandle file(CreateFileW(real.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file) << GetLastError();
    }
    // Tells whether the file is visible under System32 as the process names it, which shows
    // whether redirection is in effect.
    auto seen = [&] { return GetFileAttributesW(asNamed.c_str()) != INVALID_FILE_ATTRIBUTES; };
    EXPECT_EQ(seen(), !wow64);
    {
        Wow64RedirectionOff off;
        EXPECT_TRUE(seen());
        if (wow64) EXPECT_TRUE(Wow64RedirectionIsOff());
        {
            // The inner scope finds redirection already off, so ending it must leave it off.
            Wow64RedirectionOff inner;  // changes nothing
            EXPECT_TRUE(seen());
            {
                Wow64RedirectionOn on;
                EXPECT_EQ(seen(), !wow64);
                EXPECT_FALSE(Wow64RedirectionIsOff());
            }
            EXPECT_TRUE(seen());
        }
        EXPECT_TRUE(seen());
    }
    EXPECT_EQ(seen(), !wow64);
    EXPECT_FALSE(Wow64RedirectionIsOff());
    DeleteFileW(real.c_str());
}

TEST(OkBox, OnlyOkAnswersItWithOrWithoutATimeOut) {
    const MessageBoxArgs boxes[] = {OkBoxArgs(MessageKind::Warning, L"plain"),
                                    OkBoxArgs(MessageKind::Information, L"timed", 5)};
    for (const MessageBoxArgs& box : boxes) {
        EXPECT_EQ(box.buttons, std::vector<Answer>{Answer::Ok});
        EXPECT_EQ(box.defaultButton, Answer::Ok);
        EXPECT_EQ(box.cancelButton, Answer::Ok);
    }
    EXPECT_EQ(boxes[0].kind, MessageKind::Warning);
    EXPECT_EQ(boxes[0].text, L"plain");
    EXPECT_EQ(boxes[0].timeoutSeconds, 0);
    EXPECT_EQ(boxes[1].kind, MessageKind::Information);
    EXPECT_EQ(boxes[1].text, L"timed");
    EXPECT_EQ(boxes[1].timeoutSeconds, 5);
}

TEST(WaitCursor, ShowsTheHourglassAndPutsTheEarlierCursorBack) {
    // No cursor is set at the start, so nullptr is the state the outer WaitCursor must restore.
    EXPECT_EQ(ScreenCursor(), nullptr);
    {
        WaitCursor outer;
        EXPECT_EQ(ScreenCursor(), LoadCursorW(nullptr, IDC_WAIT));
        {
            WaitCursor inner;
            EXPECT_EQ(ScreenCursor(), LoadCursorW(nullptr, IDC_WAIT));
        }
        // Ending the inner scope leaves the hourglass on, because the outer one still holds it.
        EXPECT_EQ(ScreenCursor(), LoadCursorW(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(ScreenCursor(), nullptr);
}

class FolderBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        // Not under the temporary folder: the browser does not list hidden folders.
        folder = SpecialFolderPath(CSIDL_PERSONAL) + L"\\vantorel-browse-папка";
        CreateDirectoryW(folder.c_str(), nullptr);
        file = folder + L"\\file.txt";
        // Only the handle is closed; an empty file is enough for the file case.
        CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    void TearDown() override {
        DeleteFileW(file.c_str());
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring folder, file;
};

TEST_F(FolderBrowserTest, OnlyExistingFoldersAreSelected) {
    EXPECT_EQ(ExistingFolderOrEmpty(folder), folder);
    EXPECT_EQ(ExistingFolderOrEmpty(file), L"");
    EXPECT_EQ(ExistingFolderOrEmpty(folder + L"\\missing"), L"");
    EXPECT_EQ(ExistingFolderOrEmpty(L""), L"");
    EXPECT_EQ(ExistingFolderOrEmpty(L"not a path at all *?"), L"");
}

// The shell's browser: opens with the start folder selected and the title
// above the tree; OK gives that folder, Cancel gives nothing.
TEST_F(FolderBrowserTest, ConfirmGivesTheSelectedFolderAndCancelNothing) {
    // Without a root, and rooted at the folder's parent as the window does with the desktop.
    const std::wstring parent = folder.substr(0, folder.rfind(L'\\'));
    // Each answer is tried both without a root and rooted at the folder's parent.
    for (auto [confirm, root] : {std::pair{true, std::wstring()}, std::pair{false, std::wstring()},
                                 std::pair{true, parent}, std::pair{false, parent}}) {
        FolderBrowserArgs args;
        args.title = L"Select the directory where you want to copy from:";
        args.root = root;
        args.startFolder = folder;
        bool sawTitle = false;
        ModalStep step([&] {
            // "#32770" is the system dialog class that the shell browser window uses.
            HWND dialog = FindThreadWindow(L"#32770");
            if (!dialog) return false;
            for (HWND label : ChildrenOfClass(dialog, L"STATIC")) sawTitle |= TextOf(label) == args.title;
            // The posted WM_COMMAND with IDOK or IDCANCEL acts as pressing that button.
            PostMessageW(dialog, WM_COMMAND, confirm ? IDOK : IDCANCEL, 0);
            return true;
        });
        std::optional<std::wstring> chosen = BrowseForFolder(args);
        EXPECT_TRUE(sawTitle);
        if (confirm) {
            ASSERT_TRUE(chosen.has_value());
            // The comparison ignores case, so the path the shell gives back need only match apart
            // from letter case.
            EXPECT_EQ(lstrcmpiW(chosen->c_str(), folder.c_str()), 0) << WideToUtf8(*chosen) << " vs " << WideToUtf8(folder);
        } else {
            EXPECT_FALSE(chosen.has_value());
        }
    }
}

}  // namespace
