#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/nightly_run.h"
#include "shell/nightly_task.h"
#include "win32/check_box.h"
#include "win32/edit_field.h"
#include "win32/label.h"
#include "win32/list_box.h"
#include "win32/message_box.h"
#include "win32/push_button.h"
#include "win32/radio_button.h"
#include "win32/task_service.h"
#include "win32/ui_metrics.h"
#include "win32/who_can_change.h"
#include "win32/window.h"

// Control ids of the schedule dialog, also how tests find its controls.
enum ScheduleDialogId : int {
    kIdTaskName = 2001,
    kIdStartTime,
    kIdTimeLimit,
    kIdEveryDay,
    kIdOnDays,
    kIdWeekday,  // Sunday; + 1 to + 6: Monday to Saturday
    kIdMirror = kIdWeekday + 7,
    kIdKeepDays,
    kIdVerify,
    kIdPermissions,
    kIdLogFile,
    kIdCommandLine,
    kIdAccountNote,
    kIdTaskList,
    kIdDeleteTask,
    kIdCreateTask,
    kIdCloseSchedule,
    kIdScheduleLabel,  // the labels, which nobody looks up
};

inline constexpr wchar_t kScheduleDialogClass[] = L"VantorelScheduleDialog";

// What the dialog starts from.
struct ScheduleDialogArgs {
    NightlyRun run;            // the main window's job; the dialog sets the nightly options
    std::wstring program;      // the program the task starts, full path
    std::wstring logFolder;    // where a log is proposed
    std::wstring firstDay;     // "2026-12-14": the schedule starts then
    std::wstring computer;     // this computer's name, for the network note
};

// The schedule dialog: a nightly task for the main window's job, its time,
// days and options, the command line it runs, and the program's tasks to
// replace or delete.
class ScheduleDialog : public Window {
public:
    ScheduleDialog(const ScheduleDialogArgs& args, TaskScheduler& scheduler);
    ~ScheduleDialog() override;

    // Shows the dialog in front of its owner; Run keeps it modal until it closes.
    void Create(HWND owner);
    void Run(HWND owner);

    // Controls.
    EditField nameField, timeField, limitField, keepDaysField, logField, commandField;
    RadioButton everyDayButton, onDaysButton;
    CheckBox weekdayBoxes[7];  // Sunday first
    CheckBox mirrorBox, verifyBox, permissionsBox;
    ListBox taskList;
    PushButton deleteButton, createButton, closeButton;

    // The task and the run as the fields give them (a time that does not
    // exist is left at its default; CreateTask says so).
    NightlyRun RunSettings() const;
    NightlyTask Task() const;
    // What the task will run, as shown: the command line, or where the task
    // scheduler takes no definitions, the schtasks command.
    std::wstring ShownCommand() const;

    // What the dialog does: checks, asks before replacing, registers; true
    // when the task was registered.
    bool CreateTask();
    // Deletes the task chosen in the list, after asking.
    void DeleteChosenTask();
    void Close();

    // Seams: message boxes, who may change a file or folder, and how the
    // log's folder is made.
    BoxFunction ShowBox;
    std::function<std::optional<ObjectAccess>(const std::wstring& path, DWORD* error)> ReadAccess;
    std::function<bool(const std::wstring& path, DWORD* error)> MakeLogFolder;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateControls();
    void Layout();
    void OnCommand(int id, int code);
    void ShowCommand();
    void FillTaskList();
    // Why the task may not be registered yet; nothing when it may.
    std::optional<std::wstring> Problem() const;
    // Why a program run by the system's account from here would be unsafe.
    std::optional<std::wstring> OpenToOthers(const std::wstring& path, const std::wstring& what) const;
    std::optional<std::wstring> LogFolderProblem();
    void ShowError(const std::wstring& text) { ShowBox(OkBoxArgs(MessageKind::Error, text)); }

    ScheduleDialogArgs args_;
    TaskScheduler& scheduler_;
    Label labels_[9];
    HWND accountNote_ = nullptr;
    std::unique_ptr<WindowFonts> fonts_;
    int dpi_ = 96;
    bool closed_ = false;
};
