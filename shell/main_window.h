#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/batch_request.h"
#include "shell/status_line.h"
#include "copy/copy_job.h"
#include "win32/action.h"
#include "win32/check_box.h"
#include "win32/dpi.h"
#include "win32/event_log.h"
#include "win32/edit_field.h"
#include "win32/folder_browser.h"
#include "win32/handles.h"
#include "win32/label.h"
#include "win32/message_box.h"
#include "win32/picture.h"
#include "win32/status_panel.h"
#include "win32/picture_button.h"
#include "win32/progress_bar.h"
#include "win32/push_button.h"
#include "win32/rich_label.h"
#include "win32/speed_button.h"
#include "win32/taskbar_progress.h"
#include "win32/ui_metrics.h"
#include "win32/window.h"

class JobLog;
struct ScheduleDialogArgs;

// The schedule dialog, modal to the window.
void ShowScheduleDialog(HWND owner, const ScheduleDialogArgs& args);

// Control ids of the main window, also how tests find its controls.
enum MainWindowId : int {
    kIdSourceFolder = 1001,
    kIdMask,
    kIdTargetFolder,
    kIdSubfolders,
    kIdJunctions,
    kIdIgnoreErrors,
    kIdOverwrite,
    kIdOverwriteReadOnly,
    kIdBrowseSource,
    kIdBrowseTarget,
    kIdCopyButton,
    kIdStatus,
    kIdBanner,
    kIdInfo,
    kIdLabelFrom,
    kIdLabelMask,
    kIdLabelTo,
    kIdLabelOptions,
    kIdUpdate,
    kIdProgress,
    kIdSchedule,
    kIdMenuExit = 1101,
    kIdMenuCopy,
    kIdMenuAbout,
};

constexpr wchar_t kMainWindowClass[] = L"TForm1";
constexpr wchar_t kApplicationTitle[] = L"Vantorel";
constexpr wchar_t kBatchModeCaption[] = L"Vantorel (Batch Mode)";

// The client area at 96 dpi: as designed, with the progress bar's row
// between the job's groups and the status line added below the info panel.
constexpr int kProgressRowHeight = 18;
constexpr int kDesignClientWidth = 495;
constexpr int kDesignClientHeight = 474 + kProgressRowHeight;

// The boxes the window shows for a copy job: the overwrite questions (also
// the read-only one), the question after a failed copy, and the report, which
// in batch mode offers to close the program.
MessageBoxArgs OverwriteQuestionBox(const std::wstring& question);
MessageBoxArgs CopyErrorQuestionBox(const std::wstring& question);
MessageBoxArgs ReportBox(const std::wstring& report, bool problem, bool batchMode);

struct MainWindowArgs {
    bool endProgramOnClose = true;  // the program's window; tests make others
};

// The main window: the fields and options of a copy job, the Copy command,
// the status line, the banner and info panel, and batch mode.
class MainWindow : public Window {
public:
    explicit MainWindow(const MainWindowArgs& args = {});
    ~MainWindow() override;

    // Shows the window centred on the screen.
    void Show();
    // For a run nobody watches (/q): minimized, without taking the focus
    // from what the person at the screen is doing; batch mode starts at once.
    void ShowUnattended();

    // The DPI the window is laid out and drawn at: its monitor's.
    int Dpi() const { return dpi_; }
    // WM_DPICHANGED: the window moved to a monitor of another scale, or the
    // scale changed. Takes the rectangle Windows suggests and lays out again.
    void OnDpiChanged(int dpi, const RECT& suggested);

    // Controls.
    RichLabel banner;
    RichLabel infoPanel;  // scrolls when the window is short
    Label sourceLabel, maskLabel, targetLabel, optionsLabel;
    EditField sourceField, maskField, targetField;
    SpeedButton browseSourceButton, browseTargetButton;
    PictureButton copyButton;
    PushButton scheduleButton;
    CheckBox subfoldersBox, junctionsBox, ignoreErrorsBox, overwriteBox, overwriteReadOnlyBox, updateBox;
    ProgressBar progressBar;  // a copy job's share done
    StatusPanel statusPanel;

    Action exitAction, copyAction, aboutAction;

    bool batchMode = false;  // while a batch run's copy job runs

    // The process's exit code: how the batch copy ended (JobExit), 0 without one.
    int ExitCode() const { return exitCode_; }
    // How the last copy job ended.
    const CopyJobResult& LastJob() const { return lastJob_; }

    // What the last batch run's command line asked for, also what the window
    // has no boxes for (/b, /x, /t, /l, /q).
    const BatchRequest& LastBatchRequest() const { return batchRequest_; }

    // Seams: how a web page is opened, how a folder is chosen, and how a
    // message box is shown (every box of the window and its copy jobs).
    std::function<void(const std::string& address)> OpenWebPage;
    std::function<std::optional<std::wstring>(const FolderBrowserArgs&)> BrowseFolder;
    BoxFunction ShowBox;
    // What the window's taskbar button shows of a copy job's progress.
    JobMeter::TaskbarFunction ShowOnTaskbar;
    // How the schedule dialog is shown for the window's job.
    std::function<void(const ScheduleDialogArgs&)> ShowSchedule;
    // The event a batch run writes to the Application log when it ends, and
    // the program's registration as the log's source before it: each gives
    // 0, or the system's error code, which the run's log notes.
    std::function<DWORD(const EventEntry&)> WriteEvent;
    std::function<DWORD()> RegisterAsEventSource;

    // Where a copy job shows its steps and files, and the user cancels it.
    StatusLine& JobStatus() { return statusLine_; }
    // Where it shows how far it is, on the bar and the taskbar button.
    JobMeter& Meter() { return jobMeter_; }
    // A box the job waits on: the bar and the time left pause meanwhile.
    Answer AskDuringJob(const MessageBoxArgs& box);

    // What the window does on its own and for its controls.
    void FillDefaultFolders();
    void BrowseSource();
    void BrowseTarget();
    void OpenInfoLink(const std::string& anchor);
    void CloseProgram();
    void RunCopy();
    // The schedule dialog for the job the window holds.
    void OpenSchedule();
    ScheduleDialogArgs ScheduleArgs() const;
    void ShowAbout();
    // Every activation; the first one of a program started with arguments runs its batch request.
    void OnActivated();
    // Batch mode with the request the program's command line made at start.
    void RunBatchMode();
    // Batch mode from given parameters (parameter 0 is the program).
    void RunBatchModeFrom(const std::vector<std::wstring>& parameters);
    // The request of the program's command line, read once at start: the
    // first activation runs it.
    void TakeBatchRequest(BatchRequest request) {
        batchRequest_ = std::move(request);
        batchRequestTaken_ = true;
    }
    // The smallest and largest size the window may take (WM_GETMINMAXINFO).
    void ConstrainSize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ReportHandlerError(std::exception_ptr error) noexcept override;

private:
    // Runs batchRequest_: fills the window, opens the log, copies or refuses.
    void RunTakenBatchRequest();
    // The batch run's /l log, opened before anything else: false, after
    // saying so, when it cannot be written.
    bool OpenBatchLog();
    // An error of the command line: logged, and shown unless the run is quiet.
    void BatchError(const std::wstring& text);
    // Writes the event of the batch run that ends now, after registering the
    // program as its source; what fails is noted in the run's log.
    void WriteBatchRunEvent(bool jobStarted);
    void CreateControls();
    void ApplyDpi(int dpi);
    void SetWindowIcons();
    // A size given for 96 dpi at the window's DPI.
    int Px(int designPixels) const { return ScaleToDpi(designPixels, dpi_); }
    void Layout();
    void PaintBackground(HDC dc);
    void BrowseInto(EditField& field, const wchar_t* title);
    void OnCommand(int id);
    RECT JobAreaRect() const;

    friend class WindowCopyJobHost;
    bool jobRunning_ = false;      // one copy job at a time
    bool closeRequested_ = false;  // closing waits for the running job to stop
    TaskbarProgress taskbar_;
    JobMeter jobMeter_{progressBar, [this](ProgressState state, uint64_t done, uint64_t total) {
                           if (ShowOnTaskbar) ShowOnTaskbar(state, done, total);
                       }};
    StatusLine statusLine_{statusPanel, jobMeter_, closeRequested_,
                           [this](const MessageBoxArgs& box) { return AskDuringJob(box); }};
    BatchRequest batchRequest_;         // the batch run's command line, read once
    bool batchRequestTaken_ = false;    // the program was started with arguments
    bool activatedBefore_ = false;      // the first activation has come
    std::unique_ptr<JobLog> batchLog_;  // the batch run's /l log
    std::wstring batchError_;           // what the batch run said instead of copying
    CopyJobResult lastJob_;
    int exitCode_ = 0;

    MainWindowArgs args_;
    PictureSet openFolderPicture_;
    PictureSet diskettePicture_;
    int dpi_ = kDesignDpi;
    std::unique_ptr<WindowFonts> fonts_;
    UniqueIcon smallIcon_, bigIcon_;
    HWND focusWhenInactive_ = nullptr;  // given back when the window is active again
};
