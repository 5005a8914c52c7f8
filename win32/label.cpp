#include "win32/label.h"

#include <algorithm>

#include "win32/child_window.h"
#include "win32/ui_metrics.h"

namespace {

constexpr UINT_PTR kWaitingTextTimer = 1;

void StoreText(HWND hwnd, const std::wstring& text) {
    // Past the static control's own handler, which paints at once on some
    // systems; the control paints the window text when it is next painted.
    DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

bool PaintPacer::PaintNow() {
    const uint64_t now = clock_();
    const bool mayWait = nextMayWait_;
    nextMayWait_ = false;
    if (mayWait && paintedOnce_ && now - lastPaint_ < kFrameMicroseconds) return false;
    paintedOnce_ = true;
    lastPaint_ = now;
    return true;
}

uint64_t PaintPacer::WaitMicroseconds() const {
    const uint64_t since = clock_() - lastPaint_;
    return since < kFrameMicroseconds ? kFrameMicroseconds - since : 0;
}

uint64_t PaintPacer::SteadyMicroseconds() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<uint64_t>(counter.QuadPart / frequency * 1000000 +
                                 counter.QuadPart % frequency * 1000000 / frequency);
}

Label::Label(HWND parent, const LabelArgs& args) {
    DWORD style = SS_LEFT | SS_NOPREFIX;
    if (args.sunken) style = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE | SS_SUNKEN;
    hwnd_ = CreateChildControl(parent, L"STATIC", args.text, style, 0, args.id,
                               args.bold ? BoldWindowFont() : WindowFont());
}

Label& Label::operator=(Label&& other) noexcept {
    if (this != &other) {
        StopWaiting();
        hwnd_ = std::exchange(other.hwnd_, nullptr);
        pacer_ = other.pacer_;
        waiting_ = std::move(other.waiting_);  // the control's user data stays valid
        measuringDc_ = std::move(other.measuringDc_);
        measuringFont_ = std::exchange(other.measuringFont_, nullptr);
    }
    return *this;
}

Label::~Label() { StopWaiting(); }

void Label::StopWaiting() {
    if (!waiting_ || !IsWindow(hwnd_)) return;
    if (waiting_->timerSet) KillTimer(hwnd_, kWaitingTextTimer);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

std::wstring Label::Text() const {
    if (waiting_ && waiting_->waiting) return waiting_->text;
    return WindowText(hwnd_);
}

void Label::SetText(const std::wstring& text) {
    if (waiting_) waiting_->waiting = false;
    StoreText(hwnd_, text);
    // Whole, with the background: a sunken static keeps old text in its edge area otherwise.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Label::ShowText(const std::wstring& text) {
    if (pacer_.PaintNow()) {
        SetText(text);
        UpdateWindow(hwnd_);
        return;
    }
    if (!waiting_) {
        waiting_ = std::make_unique<WaitingText>();
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(waiting_.get()));
    }
    waiting_->text = text;
    waiting_->waiting = true;
    // A timer that has fired already needs no successor: the next text comes
    // after its frame and is painted at once.
    if (waiting_->timerSet) return;
    const UINT wait = static_cast<UINT>(std::max<uint64_t>(1, (pacer_.WaitMicroseconds() + 999) / 1000));
    waiting_->timerSet = SetTimer(hwnd_, kWaitingTextTimer, wait, PaintWaitingText) != 0;
}

// The frame of a waiting text is over and no newer text has come: a prompt
// or the end of a step; paint the latest text.
void CALLBACK Label::PaintWaitingText(HWND label, UINT, UINT_PTR timer, DWORD) {
    KillTimer(label, timer);
    auto* waiting = reinterpret_cast<WaitingText*>(GetWindowLongPtrW(label, GWLP_USERDATA));
    if (!waiting) return;
    waiting->timerSet = false;
    if (!waiting->waiting) return;
    waiting->waiting = false;
    StoreText(label, waiting->text);
    InvalidateRect(label, nullptr, TRUE);
}

int Label::Width() const {
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    return rc.right - rc.left;
}

int Label::TextWidth(const std::wstring& text) const {
    auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0));
    if (!font) font = WindowFont();
    if (!measuringDc_) measuringDc_.Reset(CreateCompatibleDC(nullptr));
    if (!measuringDc_) return TextWidthInControl(hwnd_, text);
    if (font != measuringFont_) {
        SelectObject(measuringDc_.Get(), font);
        measuringFont_ = font;
    }
    SIZE size{};
    GetTextExtentPoint32W(measuringDc_.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}
