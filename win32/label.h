#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/screen_frame.h"
#include "win32/handles.h"

// When a text that changes for every file of a job reaches the screen.
// Painting the status line costs more than copying a small file, and nobody
// reads more than one text per screen frame: a text that may wait is painted
// with the frame, one that may not is painted at once.
class PaintPacer {
public:
    using Clock = uint64_t (*)();  // a steady clock in microseconds
    static constexpr uint64_t kFrameMicroseconds = uint64_t{kScreenFrameMilliseconds} * 1000;

    explicit PaintPacer(Clock clock = SteadyMicroseconds) : clock_(clock) {}

    // The next text only: it may be painted up to a frame later.
    void LetNextTextWait() { nextMayWait_ = true; }
    // A new text is in place: true when it is to be painted now (and counted
    // as painted); otherwise it is due in WaitMicroseconds().
    bool PaintNow();
    uint64_t WaitMicroseconds() const;
    // A text shown now would be painted now, hint or not.
    bool FrameDue() const { return !paintedOnce_ || WaitMicroseconds() == 0; }
    Clock GetClock() const { return clock_; }

    static uint64_t SteadyMicroseconds();

private:
    Clock clock_;
    bool nextMayWait_ = false;
    bool paintedOnce_ = false;
    uint64_t lastPaint_ = 0;
};

struct LabelArgs {
    int id = 0;
    std::wstring text;
    bool bold = false;
    bool sunken = false;  // a status panel: lowered edge, text centred vertically
};

// Static text on the window's face colour ("&" shows as itself); a view.
class Label {
public:
    Label() = default;
    Label(HWND parent, const LabelArgs& args);
    Label(Label&& other) noexcept { *this = std::move(other); }
    Label& operator=(Label&& other) noexcept;
    ~Label();

    HWND Handle() const { return hwnd_; }
    // The latest text, also one still waiting for its frame.
    std::wstring Text() const;
    // Sets the text; it is painted when the window next paints.
    void SetText(const std::wstring& text);
    // Sets the text and paints it now, or, after LetNextTextWait, within a
    // frame: the first text after the frame, or a timer in whatever loop then
    // processes messages, puts the latest waiting text in place and paints it.
    void ShowText(const std::wstring& text);
    void LetNextTextWait() { pacer_.LetNextTextWait(); }
    void SetPaintClock(PaintPacer::Clock clock) { pacer_ = PaintPacer(clock); }
    PaintPacer::Clock PaintClock() const { return pacer_.GetClock(); }
    // A frame has passed since the last paint: a text shown now is painted now.
    bool FrameDue() const { return pacer_.FrameDue(); }
    // Pixel width of the label and of a text in the label's font.
    int Width() const;
    int TextWidth(const std::wstring& text) const;

private:
    struct MemoryDcTraits {
        using Handle = HDC;
        static Handle Invalid() { return nullptr; }
        static void Close(Handle h) { DeleteDC(h); }
    };
    // A text not yet in the control: storing a window text is a system call
    // per text, as costly as the rest of a quick copy's progress step.
    struct WaitingText {
        std::wstring text;
        bool waiting = false;
        bool timerSet = false;
    };
    static void CALLBACK PaintWaitingText(HWND label, UINT, UINT_PTR timer, DWORD);
    void StopWaiting();

    HWND hwnd_ = nullptr;
    PaintPacer pacer_;
    // Its address is in the control's user data, for the timer.
    std::unique_ptr<WaitingText> waiting_;
    // Measures in the label's font; kept, since the window's own DC costs
    // more to fetch than the rest of a progress text takes to build.
    mutable UniqueHandle<MemoryDcTraits> measuringDc_;
    mutable HFONT measuringFont_ = nullptr;
};
