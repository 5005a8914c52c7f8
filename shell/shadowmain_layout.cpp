// The main window's controls and where they stand. Positions are those of the
// window at 96 dpi, scaled to the DPI of the monitor the window is on.
#include <algorithm>

#include "shell/info_text.h"
#include "shell/shadowmain.h"
#include "win32/child_window.h"
#include "win32/ui_metrics.h"

namespace {

// Heights of the regions at 96 dpi.
constexpr int kStatusHeight = 18;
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

void TForm1::CreateControls() {
    HWND self = Handle();
    HTMLabel2.Create(self, RichLabelArgs{kIdBanner, BannerDocument(), false, {}});
    HTMLabel1.Create(self, RichLabelArgs{kIdInfo, InfoDocument(), true,
                                         [this](const std::string& key) { HTMLabel1AnchorClick(key); }});

    // Created in reading order, which is the order Tab moves in. Each label
    // comes just before its field, so its access key (Alt and the underlined
    // letter) moves there; the option boxes and the button have their own.
    Label1 = Label(self, LabelArgs{kIdLabelFrom, L"Copy &from:", true, true});
    TntEdit_FromDir = EditField(self, EditFieldArgs{kIdFromDir, L""});
    SB_From.Create(self, SpeedButtonArgs{kIdSbFrom, &openFolderPicture_});
    TntLabel1 = Label(self, LabelArgs{kIdLabelMask, L"File &mask:", true, true});
    TntEdit_FromMask = EditField(self, EditFieldArgs{kIdFromMask, L"*.*"});
    BitBtn1 = PictureButton(self, PictureButtonArgs{kIdCopyButton, L"&" + Action_Copy.caption, &diskettePicture_, true});
    Label2 = Label(self, LabelArgs{kIdLabelTo, L"Copy &to:", true, true});
    TntEdit_ToDir = EditField(self, EditFieldArgs{kIdToDir, L""});
    SB_To.Create(self, SpeedButtonArgs{kIdSbTo, &openFolderPicture_});
    Label3 = Label(self, LabelArgs{kIdLabelOptions, L"Options:", true});
    CB_CopySubs = CheckBox(self, CheckBoxArgs{kIdCopySubs, L"Copy &subdirectories (/s)", true});
    CB_ParseJunctions = CheckBox(self, CheckBoxArgs{kIdParseJunctions, L"Parse &Junctions (/j)", false});
    CB_IgnoreErrors = CheckBox(self, CheckBoxArgs{kIdIgnoreErrors, L"&Ignore errors (/i)", false});
    CB_Overwrite = CheckBox(self, CheckBoxArgs{kIdOverwrite, L"Overwrite existing files (/&y)", false});
    CB_OverwriteRO = CheckBox(self, CheckBoxArgs{kIdOverwriteRO, L"Overwrite &read-only files (/r)", false});
    CB_Update = CheckBox(self, CheckBoxArgs{kIdUpdate, L"&Update (/u)", false});
    TntPanel_Status = StatusPanel(self, kIdStatus);
}

RECT TForm1::JobAreaRect() const {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int bottom = client.bottom - Px(kStatusHeight);
    return RECT{0, bottom - Px(kJobHeight), client.right, bottom};
}

void TForm1::Layout() {
    if (!TntPanel_Status.Handle() || !fonts_) return;  // still being created
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = client.right;

    const int bannerHeight = HTMLabel2.ContentHeight(width);
    Place(HTMLabel2.Handle(), 0, 0, width, bannerHeight);
    Place(TntPanel_Status.Handle(), 0, client.bottom - Px(kStatusHeight), width, Px(kStatusHeight));
    const RECT job = JobAreaRect();
    Place(HTMLabel1.Handle(), 0, bannerHeight, width, std::max<int>(0, job.top - bannerHeight));

    const int border = Px(kJobBorder);
    const int groupWidth = width - 2 * border;
    // Browse buttons keep to the right edge; the folder fields stretch up to them.
    const int browseLeft = groupWidth - Px(24);
    const int fieldWidth = std::max(0, browseLeft - Px(2) - Px(4));

    const int dpi = dpi_;
    const POINT source{border, job.top + border};
    PlaceLabel(source, Label1.Handle(), 2, 4, 200, 14, dpi);
    Place(TntEdit_FromDir.Handle(), source.x + Px(4), source.y + Px(20), fieldWidth, Px(21));
    Place(SB_From.Handle(), source.x + browseLeft, source.y + Px(20), Px(22), Px(22));
    PlaceLabel(source, TntLabel1.Handle(), 2, 48, 150, 14, dpi);
    Place(TntEdit_FromMask.Handle(), source.x + Px(4), source.y + Px(64), Px(153), Px(21));
    // Wider than designed when picture and caption need it.
    Place(BitBtn1.Handle(), source.x + Px(204), source.y + Px(52),
          std::max(Px(85), BitBtn1.ContentWidth() + Px(16)), Px(33));

    const POINT target{border, source.y + Px(kSourceGroupHeight)};
    PlaceLabel(target, Label2.Handle(), 2, 2, 200, 14, dpi);
    Place(TntEdit_ToDir.Handle(), target.x + Px(4), target.y + Px(18), fieldWidth, Px(21));
    Place(SB_To.Handle(), target.x + browseLeft, target.y + Px(16), Px(22), Px(22));

    const POINT options{border, target.y + Px(kTargetGroupHeight)};
    PlaceLabel(options, Label3.Handle(), 2, 4, 200, 14, dpi);
    // Columns as designed; when the system's font is wider than the design
    // font, a box grows to show its caption and pushes the next column right.
    const int gap = Px(4);
    const int subsWidth = CheckBoxWidth(CB_CopySubs, 145, dpi), overwriteWidth = CheckBoxWidth(CB_Overwrite, 153, dpi);
    const int junctionsWidth = CheckBoxWidth(CB_ParseJunctions, 121, dpi);
    const int readOnlyWidth = CheckBoxWidth(CB_OverwriteRO, 193, dpi);
    const int column1 = Px(12);
    const int column2 = std::max(Px(180), column1 + std::max(subsWidth, overwriteWidth) + gap);
    const int column3 = std::max(Px(kIgnoreErrorsLeft), column2 + junctionsWidth + gap);
    const int row1 = options.y + Px(20), row2 = options.y + Px(40);
    const int boxHeight = std::max<int>(Px(17), CaptionSizeInControl(CB_CopySubs.Handle()).cy);
    Place(CB_CopySubs.Handle(), options.x + column1, row1, subsWidth, boxHeight);
    Place(CB_ParseJunctions.Handle(), options.x + column2, row1, junctionsWidth, boxHeight);
    Place(CB_IgnoreErrors.Handle(), options.x + column3, row1, CheckBoxWidth(CB_IgnoreErrors, kIgnoreErrorsWidth, dpi),
          boxHeight);
    Place(CB_Overwrite.Handle(), options.x + column1, row2, overwriteWidth, boxHeight);
    Place(CB_OverwriteRO.Handle(), options.x + column2, row2, readOnlyWidth, boxHeight);
    const int column3Row2 = std::max(column3, column2 + readOnlyWidth + gap);
    Place(CB_Update.Handle(), options.x + column3Row2, row2, CheckBoxWidth(CB_Update, kUpdateWidth, dpi), boxHeight);

    InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm1::PaintBackground(HDC dc) {
    RECT client{};
    GetClientRect(Handle(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT job = JobAreaRect();
    FillRect(dc, &job, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT groups = job;
    InflateRect(&groups, -Px(kJobBorder), -Px(kJobBorder));
    FillRect(dc, &groups, GetSysColorBrush(COLOR_BTNFACE));
}

void TForm1::Panel2ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
    // Where the boxes of the last column really end in their group: they may
    // stand further right and be wider than designed when the font needs it.
    int right = Px(kIgnoreErrorsLeft + kIgnoreErrorsWidth);
    for (const CheckBox* last : {&CB_IgnoreErrors, &CB_Update}) {
        RECT box{};
        GetWindowRect(last->Handle(), &box);
        MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&box), 2);
        right = std::max<int>(right, box.right - Px(kJobBorder));
    }
    minWidth = right + Px(10);
}
