// The main window's controls and where they stand. Positions are those of the
// window at 96 dpi, scaled to the DPI of the monitor the window is on.
#include <algorithm>

#include "shell/info_text.h"
#include "shell/main_window.h"
#include "win32/child_window.h"
#include "win32/ui_metrics.h"

namespace {

// Heights of the regions at 96 dpi.
constexpr int kStatusHeight = 18;
constexpr int kProgressBarHeight = 12;  // in its row, kProgressRowHeight
constexpr int kJobBorder = 4;  // the white frame around the three groups
constexpr int kSourceGroupHeight = 89;
constexpr int kTargetGroupHeight = 41;
constexpr int kOptionsGroupHeight = 61;
constexpr int kJobHeight = kJobBorder + kSourceGroupHeight + kTargetGroupHeight + kOptionsGroupHeight + kJobBorder;

// Where the Ignore errors box ends in its group, plus room beside it; the
// box below it, Update, needs no more.
constexpr int kIgnoreErrorsLeft = 340;
constexpr int kIgnoreErrorsWidth = 105;
constexpr int kUpdateWidth = 80;

void Place(HWND control, int left, int top, int width, int height) {
    SetWindowPos(control, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Places a label given at 96 dpi relative to a group's top-left corner; it
// grows when its caption needs more room in the font it has.
void PlaceLabel(POINT group, HWND label, int left, int top, int width, int height, int dpi) {
    const SIZE caption = CaptionSizeInControl(label);
    Place(label, group.x + ScaleToDpi(left, dpi), group.y + ScaleToDpi(top, dpi),
          std::max<int>(ScaleToDpi(width, dpi), caption.cx), std::max<int>(ScaleToDpi(height, dpi), caption.cy));
}

// Width a check box needs for its caption in the font it has.
int CheckBoxWidth(const CheckBox& box, int designWidth, int dpi) {
    const int needed = CaptionSizeInControl(box.Handle()).cx + SystemMetricAtDpi(SM_CXMENUCHECK, dpi) +
                       ScaleToDpi(8, dpi);
    return std::max(ScaleToDpi(designWidth, dpi), needed);
}

}  // namespace

void MainWindow::CreateControls() {
    HWND self = Handle();
    banner.Create(self, RichLabelArgs{kIdBanner, BannerDocument(), false, {}});
    infoPanel.Create(self, RichLabelArgs{kIdInfo, InfoDocument(), true,
                                         [this](const std::string& key) { OpenInfoLink(key); }});

    // Created in reading order, which is the order Tab moves in. Each label
    // comes just before its field, so its access key (Alt and the underlined
    // letter) moves there; the option boxes and the button have their own.
    sourceLabel = Label(self, LabelArgs{kIdLabelFrom, L"Copy &from:", true, true});
    sourceField = EditField(self, EditFieldArgs{kIdSourceFolder, L""});
    browseSourceButton.Create(self, SpeedButtonArgs{kIdBrowseSource, &openFolderPicture_});
    maskLabel = Label(self, LabelArgs{kIdLabelMask, L"File &mask:", true, true});
    maskField = EditField(self, EditFieldArgs{kIdMask, L"*.*"});
    copyButton = PictureButton(self, PictureButtonArgs{kIdCopyButton, L"&" + copyAction.caption, &diskettePicture_, true});
    scheduleButton = PushButton(self, kIdSchedule, L"Sc&hedule...");
    targetLabel = Label(self, LabelArgs{kIdLabelTo, L"Copy &to:", true, true});
    targetField = EditField(self, EditFieldArgs{kIdTargetFolder, L""});
    browseTargetButton.Create(self, SpeedButtonArgs{kIdBrowseTarget, &openFolderPicture_});
    optionsLabel = Label(self, LabelArgs{kIdLabelOptions, L"Options:", true});
    subfoldersBox = CheckBox(self, CheckBoxArgs{kIdSubfolders, L"Copy &subdirectories (/s)", true});
    junctionsBox = CheckBox(self, CheckBoxArgs{kIdJunctions, L"Parse &Junctions (/j)", false});
    ignoreErrorsBox = CheckBox(self, CheckBoxArgs{kIdIgnoreErrors, L"&Ignore errors (/i)", false});
    overwriteBox = CheckBox(self, CheckBoxArgs{kIdOverwrite, L"Overwrite existing files (/&y)", false});
    overwriteReadOnlyBox = CheckBox(self, CheckBoxArgs{kIdOverwriteReadOnly, L"Overwrite &read-only files (/r)", false});
    updateBox = CheckBox(self, CheckBoxArgs{kIdUpdate, L"&Update (/u)", false});
    progressBar = ProgressBar(self, kIdProgress);
    statusPanel = StatusPanel(self, kIdStatus);
}

RECT MainWindow::JobAreaRect() const {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int bottom = client.bottom - Px(kStatusHeight) - Px(kProgressRowHeight);
    return RECT{0, bottom - Px(kJobHeight), client.right, bottom};
}

void MainWindow::Layout() {
    if (!statusPanel.Handle() || !fonts_) return;  // still being created
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = client.right;

    const int bannerHeight = banner.ContentHeight(width);
    Place(banner.Handle(), 0, 0, width, bannerHeight);
    Place(statusPanel.Handle(), 0, client.bottom - Px(kStatusHeight), width, Px(kStatusHeight));
    const RECT job = JobAreaRect();
    // The bar in the row between the job's groups and the status line, as
    // wide as the groups.
    Place(progressBar.Handle(), Px(kJobBorder), job.bottom + (Px(kProgressRowHeight) - Px(kProgressBarHeight)) / 2,
          std::max(0, width - 2 * Px(kJobBorder)), Px(kProgressBarHeight));
    Place(infoPanel.Handle(), 0, bannerHeight, width, std::max<int>(0, job.top - bannerHeight));

    const int border = Px(kJobBorder);
    const int groupWidth = width - 2 * border;
    // Browse buttons keep to the right edge; the folder fields stretch up to them.
    const int browseLeft = groupWidth - Px(24);
    const int fieldWidth = std::max(0, browseLeft - Px(2) - Px(4));

    const int dpi = dpi_;
    const POINT source{border, job.top + border};
    PlaceLabel(source, sourceLabel.Handle(), 2, 4, 200, 14, dpi);
    Place(sourceField.Handle(), source.x + Px(4), source.y + Px(20), fieldWidth, Px(21));
    Place(browseSourceButton.Handle(), source.x + browseLeft, source.y + Px(20), Px(22), Px(22));
    PlaceLabel(source, maskLabel.Handle(), 2, 48, 150, 14, dpi);
    Place(maskField.Handle(), source.x + Px(4), source.y + Px(64), Px(153), Px(21));
    // Wider than designed when picture and caption need it.
    const int copyWidth = std::max(Px(85), copyButton.ContentWidth() + Px(16));
    Place(copyButton.Handle(), source.x + Px(204), source.y + Px(52), copyWidth, Px(33));
    // Beside Copy, its foot on the same line.
    Place(scheduleButton.Handle(), source.x + Px(204) + copyWidth + Px(8), source.y + Px(62),
          std::max<int>(Px(85), CaptionSizeInControl(scheduleButton.Handle()).cx + Px(16)), Px(23));

    const POINT target{border, source.y + Px(kSourceGroupHeight)};
    PlaceLabel(target, targetLabel.Handle(), 2, 2, 200, 14, dpi);
    Place(targetField.Handle(), target.x + Px(4), target.y + Px(18), fieldWidth, Px(21));
    Place(browseTargetButton.Handle(), target.x + browseLeft, target.y + Px(16), Px(22), Px(22));

    const POINT options{border, target.y + Px(kTargetGroupHeight)};
    PlaceLabel(options, optionsLabel.Handle(), 2, 4, 200, 14, dpi);
    // Columns as designed; when the system's font is wider than the design
    // font, a box grows to show its caption and pushes the next column right.
    const int gap = Px(4);
    const int subsWidth = CheckBoxWidth(subfoldersBox, 145, dpi), overwriteWidth = CheckBoxWidth(overwriteBox, 153, dpi);
    const int junctionsWidth = CheckBoxWidth(junctionsBox, 121, dpi);
    const int readOnlyWidth = CheckBoxWidth(overwriteReadOnlyBox, 193, dpi);
    const int column1 = Px(12);
    const int column2 = std::max(Px(180), column1 + std::max(subsWidth, overwriteWidth) + gap);
    const int column3 = std::max(Px(kIgnoreErrorsLeft), column2 + junctionsWidth + gap);
    const int row1 = options.y + Px(20), row2 = options.y + Px(40);
    const int boxHeight = std::max<int>(Px(17), CaptionSizeInControl(subfoldersBox.Handle()).cy);
    Place(subfoldersBox.Handle(), options.x + column1, row1, subsWidth, boxHeight);
    Place(junctionsBox.Handle(), options.x + column2, row1, junctionsWidth, boxHeight);
    Place(ignoreErrorsBox.Handle(), options.x + column3, row1, CheckBoxWidth(ignoreErrorsBox, kIgnoreErrorsWidth, dpi),
          boxHeight);
    Place(overwriteBox.Handle(), options.x + column1, row2, overwriteWidth, boxHeight);
    Place(overwriteReadOnlyBox.Handle(), options.x + column2, row2, readOnlyWidth, boxHeight);
    const int column3Row2 = std::max(column3, column2 + readOnlyWidth + gap);
    Place(updateBox.Handle(), options.x + column3Row2, row2, CheckBoxWidth(updateBox, kUpdateWidth, dpi), boxHeight);

    InvalidateRect(Handle(), nullptr, TRUE);
}

void MainWindow::PaintBackground(HDC dc) {
    RECT client{};
    GetClientRect(Handle(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT job = JobAreaRect();
    FillRect(dc, &job, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT groups = job;
    InflateRect(&groups, -Px(kJobBorder), -Px(kJobBorder));
    FillRect(dc, &groups, GetSysColorBrush(COLOR_BTNFACE));
}

void MainWindow::ConstrainSize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
    // Where the boxes of the last column really end in their group: they may
    // stand further right and be wider than designed when the font needs it.
    int right = Px(kIgnoreErrorsLeft + kIgnoreErrorsWidth);
    for (const CheckBox* last : {&ignoreErrorsBox, &updateBox}) {
        RECT box{};
        GetWindowRect(last->Handle(), &box);
        MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&box), 2);
        right = std::max<int>(right, box.right - Px(kJobBorder));
    }
    minWidth = right + Px(10);
}
