// A window stays alive while RunCaptured waits on a child for a few seconds:
// it repaints, its timer runs, and posted input reaches it.
#include <gtest/gtest.h>

#include "snapshot/process_runner.h"
#include "snapshot/tests/test_child.h"
#include "win32/message_loop.h"

namespace {

// A message in the application range that only this test posts, so its arrival proves posted
// messages are dispatched during the wait.
constexpr UINT kPokeMessage = WM_APP + 1;
constexpr UINT_PTR kTimerId = 1;

struct WaitWatch {
    int paints = 0;
    int ticks = 0;
    bool poked = false;
    wchar_t typed = 0;
    bool childRunningAtTick = false;
};

// Global because the window procedure has no other way to reach the test; it is reset just before
// the wait so startup messages are not counted.
WaitWatch g_watch;

LRESULT CALLBACK WatchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            ++g_watch.paints;
            return 0;
        }
        // Each tick notes whether a child was running and invalidates the window, so every handled
        // tick leads to a paint.
        case WM_TIMER:
            ++g_watch.ticks;
            if (!RunningChildren().empty()) g_watch.childRunningAtTick = true;
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        // Only reached if the loop translated the posted WM_KEYDOWN for 'A' into a character,
        // which without shift is 'a'.
        case WM_CHAR:
            g_watch.typed = static_cast<wchar_t>(wParam);
            return 0;
        case kPokeMessage:
            g_watch.poked = true;
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registers the class and shows the window; the destructor destroys it so no window outlives the
// test.
class WatchWindow {
public:
    WatchWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WatchWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VantorelRunnerWatch";
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"Runner watch", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  100, 100, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~WatchWindow() {
        if (window_) DestroyWindow(window_);
    }
    WatchWindow(const WatchWindow&) = delete;
    WatchWindow& operator=(const WatchWindow&) = delete;

    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

TEST(RunnerWindowTest, WindowPaintsAndAnswersWhileChildRuns) {
    WatchWindow window;
    ASSERT_NE(window.Get(), nullptr);
    UpdateWindow(window.Get());
    // Flushes the first paint and creation messages so they fall before g_watch is reset.
    ProcessPendingMessages();
    g_watch = WaitWatch{};

    // Nothing below processes messages except the runner's wait.
    ASSERT_NE(SetTimer(window.Get(), kTimerId, 100, nullptr), 0u);
    PostMessageW(window.Get(), kPokeMessage, 0, 0);
    PostMessageW(window.Get(), WM_KEYDOWN, 'A', 1);
    InvalidateRect(window.Get(), nullptr, FALSE);

    std::string output, why;
    // The child sleeps 2.5 s, long enough for the 100 ms timer to fire many times while only the
    // runner processes messages.
    bool started = RunCaptured(ChildCommand(L"sleep 2500"), 30000, &output, &why);
    KillTimer(window.Get(), kTimerId);

    EXPECT_TRUE(started) << why;
    EXPECT_EQ(output, "started\r\nfinished\r\n");
    EXPECT_TRUE(g_watch.poked);
    EXPECT_EQ(g_watch.typed, L'a') << "the posted key was not translated and dispatched";
    EXPECT_GE(g_watch.ticks, 2);
    EXPECT_GE(g_watch.paints, 2);
    EXPECT_TRUE(g_watch.childRunningAtTick) << "no message was handled while the child ran";
}

}  // namespace
