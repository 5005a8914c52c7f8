#include "shell/schedule_dialog.h"

#include <algorithm>

#include "common/path.h"
#include "common/text.h"
#include "copy/copy_options.h"
#include "shell/switch_reader.h"
#include "shell/task_xml.h"
#include "win32/child_window.h"
#include "win32/dpi.h"
#include "win32/task_windows.h"

namespace {

constexpr int kClientWidth = 500;  // at 96 dpi
constexpr int kClientHeight = 442;

// Monday first, as the week reads.
constexpr int kWeekOrder[] = {1, 2, 3, 4, 5, 6, 0};

// A whole number of at most four digits; nothing for anything else.
std::optional<int> WholeNumber(const std::wstring& text) {
    const std::wstring digits = TrimBlanks(text);
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of(L"0123456789") != std::wstring::npos)
        return std::nullopt;
    return std::stoi(digits);
}

bool SameName(const std::wstring& a, const std::wstring& b) { return FoldedName(a) == FoldedName(b); }

void Place(HWND control, int left, int top, int width, int height) {
    SetWindowPos(control, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

ScheduleDialog::ScheduleDialog(const ScheduleDialogArgs& args, TaskScheduler& scheduler)
    : args_(args), scheduler_(scheduler) {
    ShowBox = [](const MessageBoxArgs& box) { return ShowMessageBox(box); };
    ReadAccess = [](const std::wstring& path, DWORD* error) { return ReadObjectAccess(path, error); };
    MakeLogFolder = [](const std::wstring& path, DWORD* error) { return CreateAdminOnlyFolder(path, error); };
}

ScheduleDialog::~ScheduleDialog() {
    if (Handle()) DestroyWindow(Handle());
}

void ScheduleDialog::Create(HWND owner) {
    RegisterWindowClass(kScheduleDialogClass);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    CreateWindowFor(kScheduleDialogClass, L"Schedule the copy", style, exStyle, 0, 0, 0, 0, owner);
    dpi_ = WindowDpi(Handle());
    fonts_ = std::make_unique<WindowFonts>(dpi_);
    CreateControls();
    const SIZE frame = FrameSizeForClient(ScaleToDpi(kClientWidth, dpi_), ScaleToDpi(kClientHeight, dpi_), style,
                                          false, exStyle, dpi_);
    CentreOnWorkArea(Handle(), frame.cx, frame.cy);
    Layout();
    FillTaskList();
    ShowCommand();
    ShowWindow(Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(Handle());
    SetFocus(nameField.Handle());
}

void ScheduleDialog::Run(HWND owner) {
    std::optional<DisabledTaskWindows> disabled;
    disabled.emplace();
    Create(owner);
    MSG msg;
    while (!closed_ && IsWindow(Handle())) {
        const int got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // the program is ending
            break;
        }
        if (!IsDialogMessageW(Handle(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The owner gets the activation back before this window goes.
    disabled.reset();
    if (Handle()) DestroyWindow(Handle());
}

void ScheduleDialog::Close() { closed_ = true; }

void ScheduleDialog::CreateControls() {
    HWND self = Handle();
    const NightlyRun& run = args_.run;
    // Created in reading order, which is the order Tab moves in.
    int label = 0;
    const auto addLabel = [&](const wchar_t* text) {
        labels_[label++] = Label(self, LabelArgs{kIdScheduleLabel, text, false, true});
    };
    addLabel(L"Task &name:");
    nameField = EditField(self, EditFieldArgs{kIdTaskName, L"Nightly copy"});
    addLabel(L"Start &at:");
    timeField = EditField(self, EditFieldArgs{kIdStartTime, L"02:00"});
    addLabel(L"Stop after (&hours):");
    limitField = EditField(self, EditFieldArgs{kIdTimeLimit, L"12"});
    everyDayButton = RadioButton(self, kIdEveryDay, L"&Every day", true);
    onDaysButton = RadioButton(self, kIdOnDays, L"&Only on:", false);
    everyDayButton.SetChecked(true);
    static const wchar_t* const kShortNames[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
    for (int day : kWeekOrder)
        weekdayBoxes[day] = CheckBox(self, CheckBoxArgs{kIdWeekday + day, kShortNames[day], day >= 1 && day <= 5});
    addLabel(L"Options:");
    mirrorBox = CheckBox(self, CheckBoxArgs{kIdMirror, L"&Mirror (/m), days old files are kept:", run.mirror});
    keepDaysField = EditField(self, EditFieldArgs{kIdKeepDays, std::to_wstring(run.mirrorKeepDays)});
    verifyBox = CheckBox(self, CheckBoxArgs{kIdVerify, L"&Verify every copy (/v)", run.verify});
    permissionsBox = CheckBox(self, CheckBoxArgs{kIdPermissions, L"Keep &permissions (/p)", run.permissions});
    addLabel(L"&Log file:");
    logField = EditField(self, EditFieldArgs{kIdLogFile, args_.logFolder + L"\\Nightly copy.log"});
    addLabel(L"The task runs this &command:");
    commandField = EditField(self, EditFieldArgs{kIdCommandLine, L"", true});
    accountNote_ = CreateChildControl(
        self, L"STATIC",
        L"The task runs as the local system account with the highest rights, also when nobody is logged on, and "
        L"starts as soon as it can after a time it missed. It reaches a network share as this computer's account (" +
            args_.computer + L"$): give that account the right to write there.",
        SS_LEFT | SS_NOPREFIX, 0, kIdAccountNote, nullptr);
    addLabel(L"&Tasks of the program:");
    taskList = ListBox(self, kIdTaskList);
    deleteButton = PushButton(self, kIdDeleteTask, L"&Delete");
    createButton = PushButton(self, kIdCreateTask, L"C&reate task", true);
    closeButton = PushButton(self, kIdCloseSchedule, L"Close");

    for (HWND child = GetWindow(self, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->Plain()), FALSE);
}

void ScheduleDialog::Layout() {
    // Rows as tight as the controls allow: at twice the scale the dialog
    // still fits a screen 1024 pixels high.
    const auto Px = [this](int designPixels) { return ScaleToDpi(designPixels, dpi_); };
    const int left = Px(10), field = Px(140), right = Px(kClientWidth - 10);
    const int fieldWidth = right - field, row = Px(21);
    int label = 0;
    // Beside a field, a label stands as low as the field's text; above one, at the row's top.
    const auto placeLabel = [&](int x, int y, int width, bool above = false) {
        Place(labels_[label++].Handle(), x, y + (above ? 0 : Px(3)), width, Px(16));
    };

    int y = Px(8);
    placeLabel(left, y, field - left);
    Place(nameField.Handle(), field, y, fieldWidth, row);
    y += Px(28);
    placeLabel(left, y, field - left);
    Place(timeField.Handle(), field, y, Px(50), row);
    placeLabel(field + Px(80), y, Px(120));
    Place(limitField.Handle(), field + Px(200), y, Px(40), row);
    y += Px(28);
    Place(everyDayButton.Handle(), field, y, Px(100), row);
    Place(onDaysButton.Handle(), field + Px(110), y, Px(100), row);
    y += Px(22);
    int x = field;
    for (int day : kWeekOrder) {
        Place(weekdayBoxes[day].Handle(), x, y, Px(46), row);
        x += Px(48);
    }
    y += Px(28);
    placeLabel(left, y, field - left);
    Place(mirrorBox.Handle(), field, y, Px(240), row);
    Place(keepDaysField.Handle(), field + Px(245), y, Px(40), row);
    y += Px(24);
    Place(verifyBox.Handle(), field, y, Px(160), row);
    Place(permissionsBox.Handle(), field + Px(170), y, Px(160), row);
    y += Px(28);
    placeLabel(left, y, field - left);
    Place(logField.Handle(), field, y, fieldWidth, row);
    y += Px(28);
    placeLabel(left, y, right - left, true);
    y += Px(18);
    Place(commandField.Handle(), left, y, right - left, Px(48));
    y += Px(54);
    Place(accountNote_, left, y, right - left, Px(56));
    y += Px(62);
    placeLabel(left, y, Px(340), true);
    y += Px(18);
    Place(taskList.Handle(), left, y, Px(340), Px(56));
    Place(deleteButton.Handle(), right - Px(90), y, Px(90), Px(23));
    y += Px(64);
    Place(createButton.Handle(), right - Px(190), y, Px(90), Px(23));
    Place(closeButton.Handle(), right - Px(90), y, Px(90), Px(23));
}

NightlyRun ScheduleDialog::RunSettings() const {
    NightlyRun run = args_.run;
    run.mirror = mirrorBox.Checked();
    run.mirrorKeepDays = WholeNumber(keepDaysField.Text()).value_or(-1);
    run.verify = verifyBox.Checked();
    run.permissions = permissionsBox.Checked();
    run.logPath = TrimBlanks(logField.Text());
    return run;
}

NightlyTask ScheduleDialog::Task() const {
    NightlyTask task;
    task.name = nameField.Text();
    task.start = ParseTimeOfDay(timeField.Text()).value_or(TimeOfDay{});
    task.everyDay = everyDayButton.Checked();
    for (int day = 0; day < 7; ++day)
        if (weekdayBoxes[day].Checked()) task.weekdays |= 1u << day;
    task.timeLimitHours = WholeNumber(limitField.Text()).value_or(0);
    task.program = args_.program;
    task.arguments = ArgumentsText(NightlyParameters(RunSettings()));
    task.firstDay = args_.firstDay;
    return task;
}

std::wstring ScheduleDialog::ShownCommand() const {
    if (!scheduler_.TakesDefinitions()) return SchtasksCommand(Task());
    return CommandLineText(args_.program, NightlyParameters(RunSettings()));
}

void ScheduleDialog::ShowCommand() { commandField.SetText(ShownCommand()); }

void ScheduleDialog::FillTaskList() { taskList.SetItems(scheduler_.TaskNames()); }

std::optional<std::wstring> ScheduleDialog::Problem() const {
    if (!ParseTimeOfDay(timeField.Text()))
        return L"There is no time \"" + timeField.Text() + L"\". Give the time of day as hours and minutes, e.g. 02:00.";
    const NightlyTask task = Task();
    if (std::optional<std::wstring> problem = TaskSettingsProblem(task)) return problem;
    const NightlyRun run = RunSettings();
    if (run.mirror && (run.mirrorKeepDays < 0 || run.mirrorKeepDays > kMostKeepDays))
        return L"Give the days removed files are kept, from 0 to " + std::to_wstring(kMostKeepDays) + L".";
    return NightlyRunProblem(run);
}

std::optional<std::wstring> ScheduleDialog::OpenToOthers(const std::wstring& path, const std::wstring& what) const {
    DWORD error = 0;
    const std::optional<ObjectAccess> access = ReadAccess(path, &error);
    if (!access)
        return L"Cannot read who may change " + what + L" \"" + path + L"\".\rError code: " + ErrorCodeText(error);
    const std::vector<std::wstring> others = OthersWhoCanChange(*access);
    if (others.empty()) return std::nullopt;
    std::wstring names;
    for (const std::wstring& sid : others) names += (names.empty() ? L"" : L", ") + AccountName(sid);
    return L"Not only administrators may change " + what + L" \"" + path + L"\" (also: " + names +
           L"). The task runs with the system's rights, so whoever changes it could run anything with them.";
}

std::optional<std::wstring> ScheduleDialog::LogFolderProblem() {
    const std::wstring& log = RunSettings().logPath;
    if (log.empty()) return std::nullopt;
    const std::wstring folder = FolderOfPath(log);
    DWORD error = 0;
    // A folder made here is for the administrators only; one that was there
    // must be so already: the system's account writes the log.
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!MakeLogFolder(folder, &error))
            return L"Cannot make the log's folder \"" + folder + L"\".\rError code: " + ErrorCodeText(error);
        return std::nullopt;
    }
    return OpenToOthers(folder, L"the log's folder");
}

bool ScheduleDialog::CreateTask() {
    if (std::optional<std::wstring> problem = Problem()) {
        ShowError(*problem + L"\rNo task was created.");
        return false;
    }
    if (!scheduler_.TakesDefinitions()) {
        ShowBox(OkBoxArgs(MessageKind::Information,
                          L"This system's task scheduler takes no task from a program (Windows XP and Server 2003). "
                          L"Create the task from an administrator's command prompt with the command the dialog shows."));
        return false;
    }
    const NightlyTask task = Task();
    // The system's account runs the program: nobody else may change it.
    for (const auto& [path, what] : {std::pair{args_.program, std::wstring(L"the program")},
                                     std::pair{FolderOfPath(args_.program), std::wstring(L"the program's folder")}}) {
        if (std::optional<std::wstring> open = OpenToOthers(path, what)) {
            ShowError(*open + L"\rPut the program in a folder only administrators may change, such as one in "
                              L"Program Files, and schedule it from there. No task was created.");
            return false;
        }
    }
    const std::vector<std::wstring> existing = scheduler_.TaskNames();
    const bool exists = std::any_of(existing.begin(), existing.end(),
                                    [&task](const std::wstring& name) { return SameName(name, task.name); });
    if (exists) {
        MessageBoxArgs question{MessageKind::Confirmation,
                                L"A task named \"" + task.name + L"\" exists. Replace it?",
                                {Answer::Yes, Answer::No},
                                Answer::No,
                                Answer::No};
        if (ShowBox(question) != Answer::Yes) return false;
    }
    if (std::optional<std::wstring> problem = LogFolderProblem()) {
        ShowError(*problem + L"\rNo task was created.");
        return false;
    }
    if (std::optional<std::wstring> failure = scheduler_.Register(task.name, TaskXml(task))) {
        ShowError(*failure);
        return false;
    }
    FillTaskList();
    taskList.Choose(task.name);
    ShowBox(OkBoxArgs(MessageKind::Information,
                      L"The task \"" + task.name + L"\" runs the copy " +
                          (task.everyDay ? L"every day" : L"on the days chosen") + L" at " +
                          TimeOfDayText(task.start) + L", as the local system account."));
    return true;
}

void ScheduleDialog::DeleteChosenTask() {
    const std::optional<std::wstring> chosen = taskList.Chosen();
    if (!chosen) {
        ShowBox(OkBoxArgs(MessageKind::Information, L"Choose the task to delete in the list."));
        return;
    }
    MessageBoxArgs question{MessageKind::Confirmation, L"Delete the task \"" + *chosen + L"\"?",
                            {Answer::Yes, Answer::No}, Answer::No, Answer::No};
    if (ShowBox(question) != Answer::Yes) return;
    if (std::optional<std::wstring> failure = scheduler_.Delete(*chosen)) ShowError(*failure);
    FillTaskList();
}

void ScheduleDialog::OnCommand(int id, int code) {
    switch (id) {
        case kIdCreateTask: CreateTask(); return;
        case kIdDeleteTask: DeleteChosenTask(); return;
        case kIdCloseSchedule:
        case IDCANCEL: Close(); return;
        case kIdTaskList:
            // A task chosen: its name, so that creating replaces it.
            if (code == LBN_SELCHANGE) {
                if (std::optional<std::wstring> chosen = taskList.Chosen()) nameField.SetText(*chosen);
            }
            return;
    }
    // Any change of a field or box changes the command shown.
    if ((code == EN_CHANGE && id != kIdCommandLine) || code == BN_CLICKED) ShowCommand();
}

LRESULT ScheduleDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
        case WM_CLOSE: Close(); return 0;
        case WM_NEXTDLGCTL: MoveDialogFocus(Handle(), wParam, lParam); return 0;
    }
    return DefaultHandling(message, wParam, lParam);
}
