#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Helpers for tests that drive real windows on the test's own thread.

// Runs `step` from a thread timer while the caller sits in a modal loop;
// it is called again until it returns true (at most `attempts` times).
class ModalStep {
public:
    ModalStep(std::function<bool()> step, int attempts = 200);
    ~ModalStep();
    bool Done() const { return done_; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
    std::function<bool()> step_;
    int attemptsLeft_;
    bool done_ = false;
    UINT_PTR timer_ = 0;
};

// Dispatches this thread's waiting messages for a while, so windows paint.
void PumpMessages(int rounds = 20);

// The visible top-level window of this thread with that class; nullptr if none.
HWND FindThreadWindow(const wchar_t* className);
// Child windows of a class, in z-order (creation order).
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className);
std::wstring TextOf(HWND hwnd);

// Saves what the window shows as a PNG into $VANTOREL_ARTIFACTS (or the
// current folder). Returns the path written, empty on failure.
std::wstring SaveWindowPicture(HWND hwnd, const std::wstring& fileName);
// Encodes 24-bit RGB rows (top to bottom) as PNG.
std::string EncodePng(int width, int height, const std::vector<unsigned char>& rgb);
