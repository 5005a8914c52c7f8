// Measures what the program's whole progress path costs over a bare loop of
// listing and file copy, with Wine's xcopy as a peer: the tree copy with the
// main window's own status line code (the panel's paced painting, the frame
// gate for messages and Escape, the lazily built progress text). Trees: many
// small files, a tree 100 folders deep, a few large files; with --pin also
// the small files while a busy process spins on the same CPU. The tree copy
// runs with as many copies in flight as the program chooses for the target,
// and with 1, 2, 4 and 8, beside the bare loop's copies on 2 threads (what
// the platform itself gains from several copies in one process); the goal
// for copies in flight is measured without --pin, on every CPU. An update
// run over an up-to-date copy is timed against a bare listing of both trees.
// The small files are copied with the default retries and with none (/w:0):
// retries cost nothing while nothing fails (--only retries: that alone).
// The whole progress path is also timed without its bar, totals and time
// left (the status line as it was before them): what the bar costs.
// Every way runs in each round, the order rotating; medians and minimums are
// printed, then each goal's figure.
// With --only verify, only the cost of reading every copy back (/v) is
// measured: the tree copy with and without it, on small and on large files.
// With --breakdown, the progress steps one at a time, the window's answers
// during large copies, the cost of temporary names and of the journal of
// files being written.
//
//   copy_bench [--small-files N] [--folders N] [--huge-files N] [--busy-files N] [--depth N]
//              [--large-files N] [--large-mb N] [--rounds N] [--dir PATH]
//              [--pin CPU] [--breakdown 1] [--only mirror|verify|retries|permissions|plan|progress]
//
// --only mirror times only the update run (/u) and the mirror run (/m) over
// the small files against a bare listing of both trees; --only verify the
// tree copy with and without reading every copy back (/v), on the small and
// the large files; --only retries the small files' copy with the default
// retries and with none (/w:0) while nothing fails; --only permissions the
// small files' copy with and without each copy given its source's security (/p);
// --only plan the deciding walk alone (/m /n) against a first full mirror copy
// into an empty target, the mirror run over an up-to-date copy against a bare
// listing, and the deciding walk's peak working set over the small files and
// over ten times as many, each in a process of its own; --only progress the
// counting walk alone (/n) against a first full plain copy, and the small
// and the large files' copy with the progress bar, the totals and the time
// left against the same without them.
//
// --pin CPU pins this process (and the busy process) to one CPU; pin the
// wineserver too, or the figures mix in its scheduling:
//     taskset -cp CPU $(pgrep wineserver)
// bench/pinned-run.sh does both.

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/abort.h"
#include "common/path.h"
#include "copy/copy_threads.h"
#include "copy/copy_tree.h"
#include "copy/file_copy.h"
#include "copy/forwarding_progress.h"
#include "shell/status_line.h"
#include "testing/file_tree.h"
#include "win32/cancel.h"
#include "win32/handles.h"
#include "win32/message_loop.h"
#include "win32/status_panel.h"
#include "win32/steady_clock.h"

namespace {

struct Settings {
    int smallFiles = 20000;
    int folders = 300;
    int hugeFiles = 0;  // a second small-file tree, e.g. 100000; 0: none
    int busyFiles = 2000;  // the small-file tree copied beside a busy process
    int depth = 100;
    int largeFiles = 2;
    int largeMegabytes = 100;
    int rounds = 5;
    int pin = -1;  // the CPU this process is pinned to; -1: not pinned
    bool breakdown = false;
    std::wstring dir;
    std::wstring only;  // "mirror", "verify", "retries" or "permissions": only that measure
};

double Now() { return static_cast<double>(SteadyMicroseconds()) / 1e6; }

void WriteBytes(const std::wstring& path, size_t size, char fill) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::vector<char> block(std::min<size_t>(size, 1 << 20), fill);
    for (size_t left = size; left > 0;) {
        DWORD chunk = static_cast<DWORD>(std::min(left, block.size())), written = 0;
        if (!WriteFile(file.Get(), block.data(), chunk, &written, nullptr)) break;
        left -= chunk;
    }
}

void GenerateSmallTree(const std::wstring& root, const Settings& settings) {
    CreateDirectoryW(root.c_str(), nullptr);
    const int folders = std::max(settings.folders, 1);
    for (int folder = 0; folder < folders; ++folder) {
        std::wstring path = root + L"\\folder" + std::to_wstring(folder / 20);
        CreateDirectoryW(path.c_str(), nullptr);
        path += L"\\sub" + std::to_wstring(folder);
        CreateDirectoryW(path.c_str(), nullptr);
        for (int file = folder; file < settings.smallFiles; file += folders)
            WriteBytes(path + L"\\document number " + std::to_wstring(file) + L".txt", 500 + file % 3000,
                       static_cast<char>('a' + file % 26));
    }
}

void GenerateLargeTree(const std::wstring& root, const Settings& settings) {
    CreateDirectoryW(root.c_str(), nullptr);
    for (int file = 0; file < settings.largeFiles; ++file)
        WriteBytes(root + L"\\large" + std::to_wstring(file) + L".bin",
                   static_cast<size_t>(settings.largeMegabytes) << 20, static_cast<char>('A' + file));
}

// One folder inside the other, `depth` deep, each with five small files:
// every path shown is long, and shortening it measures one candidate per
// backslash. One-letter names keep the paths short enough for xcopy.
void GenerateDeepTree(const std::wstring& root, int depth) {
    CreateDirectoryW(root.c_str(), nullptr);
    std::wstring path = root;
    for (int level = 0; level < depth; ++level) {
        path += L"\\d";
        CreateDirectoryW(path.c_str(), nullptr);
        for (int file = 0; file < 5; ++file)
            WriteBytes(path + L"\\f" + std::to_wstring(file) + L".txt", 700 + file * 50, static_cast<char>('a' + file));
    }
}

int64_t CountFiles(const std::wstring& folder) {
    int64_t files = 0;
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return 0;
    do {
        const std::wstring name = data.cFileName;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
        else if (name != L"." && name != L"..") files += CountFiles(folder + L"\\" + name);
    } while (FindNextFileW(find.Get(), &data));
    return files;
}

// Lists a tree to its end, nothing opened: the reference for a run that
// finds every file unchanged.
int64_t ListTree(const std::wstring& folder) {
    int64_t entries = 0;
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return 0;
    do {
        const std::wstring name = data.cFileName;
        ++entries;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            entries += ListTree(folder + L"\\" + name);
    } while (FindNextFileW(find.Get(), &data));
    return entries;
}

// The reference: the platform's listing and file copy, nothing else.
void BareCopy(const std::wstring& source, const std::wstring& target, int64_t& files) {
    CreateDirectoryW(target.c_str(), nullptr);
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(FindFirstFileW((source + L"\\*.*").c_str(), &data));
    if (!find) return;
    do {
        std::wstring name = data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name != L"." && name != L"..") BareCopy(source + L"\\" + name, target + L"\\" + name, files);
        } else if (CopyFileW((source + L"\\" + name).c_str(), (target + L"\\" + name).c_str(), FALSE)) {
            ++files;
        }
    } while (FindNextFileW(find.Get(), &data));
}

// The same listing and copies, the copies shared out to `threads` threads:
// how far the platform itself goes with several copies in one process.
void BareCopyOnThreads(const std::wstring& source, const std::wstring& target, int threads, int64_t& files) {
    std::vector<std::pair<std::wstring, std::wstring>> copies;
    std::function<void(const std::wstring&, const std::wstring&)> list = [&](const std::wstring& from,
                                                                             const std::wstring& to) {
        CreateDirectoryW(to.c_str(), nullptr);
        WIN32_FIND_DATAW data;
        UniqueFindHandle find(FindFirstFileW((from + L"\\*.*").c_str(), &data));
        if (!find) return;
        do {
            std::wstring name = data.cFileName;
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                copies.emplace_back(from + L"\\" + name, to + L"\\" + name);
            else if (name != L"." && name != L"..")
                list(from + L"\\" + name, to + L"\\" + name);
        } while (FindNextFileW(find.Get(), &data));
    };
    list(source, target);
    std::atomic<size_t> next{0};
    std::atomic<int64_t> copied{0};
    std::vector<std::thread> copiers;
    for (int i = 0; i < threads; ++i)
        copiers.emplace_back([&] {
            for (size_t k; (k = next++) < copies.size();)
                if (CopyFileW(copies[k].first.c_str(), copies[k].second.c_str(), FALSE)) ++copied;
        });
    for (std::thread& copier : copiers) copier.join();
    files = copied;
}

// A main window with a status panel, as the program shows it: the same
// panel and the same status line as the main window.
class StatusWindow {
public:
    StatusWindow() {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = L"VantorelCopyBench";
        RegisterClassW(&windowClass);
        window_ = CreateWindowW(L"VantorelCopyBench", L"Copy benchmark", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 50,
                                50, 640, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        panel_ = StatusPanel(window_, 1);
        MoveWindow(panel_.Handle(), 0, 140, 600, 18, TRUE);
        bar_ = ProgressBar(window_, 2);
        MoveWindow(bar_.Handle(), 4, 122, 592, 12, TRUE);
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        SetActiveForm(window_);
        ProcessPendingMessages();
    }
    ~StatusWindow() {
        SetActiveForm(nullptr);
        DestroyWindow(window_);
    }

    StatusPanel& Panel() { return panel_; }
    StatusLine& Status() { return statusLine_; }
    ProgressBar& Bar() { return bar_; }
    HWND Handle() const { return window_; }

private:
    HWND window_ = nullptr;
    StatusPanel panel_;
    ProgressBar bar_;
    JobMeter meter_{bar_, nullptr};
    bool closeRequested_ = false;
    StatusLine statusLine_{panel_, meter_, closeRequested_, ShowMessageBox};
};

// The status line as it was before the progress bar: told no totals, it
// moves no bar, learns no time left and shows the counters alone.
class WithoutTotals final : public ForwardingProgress {
public:
    using ForwardingProgress::ForwardingProgress;
    void Totals(const CopyTotals&) override {}
};

double TimeOnce(const std::function<void()>& copy, const std::wstring& target) {
    RemoveFolderTree(target);
    const double start = Now();
    copy();
    return Now() - start;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Minimum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}


// Starts a command line with its output going nowhere; null when it cannot start.
UniqueKernelHandle Start(std::wstring commandLine) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    UniqueFileHandle nul(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.Get();
    startup.hStdOutput = nul.Get();
    startup.hStdError = nul.Get();
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
        return UniqueKernelHandle();
    CloseHandle(info.hThread);
    return UniqueKernelHandle(info.hProcess);
}

// The peer: Wine's own xcopy as a process, on paths as a user types them.
void XCopy(const std::wstring& source, const std::wstring& target) {
    UniqueKernelHandle process = Start(L"xcopy \"" + WithoutLongPathPrefix(source) + L"\" \"" + WithoutLongPathPrefix(target) +
                                  L"\" /E /I /Q /Y");
    if (process) WaitForSingleObject(process.Get(), INFINITE);
}

// A process that spins on one CPU until it is ended with this owner.
class BusyProcess {
public:
    explicit BusyProcess(int cpu) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        process_ = Start(L"\"" + std::wstring(self) + L"\" --spin " + std::to_wstring(cpu));
    }
    ~BusyProcess() {
        if (process_) {
            TerminateProcess(process_.Get(), 0);
            WaitForSingleObject(process_.Get(), INFINITE);
        }
    }
    bool Running() const { return static_cast<bool>(process_); }

private:
    UniqueKernelHandle process_;
};

[[noreturn]] void Spin(int cpu) {
    SetProcessAffinityMask(GetCurrentProcess(), DWORD_PTR{1} << cpu);
    std::atomic<uint64_t> turns{0};
    for (;;) turns.fetch_add(1, std::memory_order_relaxed);
}

double PeakWorkingSetMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PeakWorkingSetSize) / (1 << 20);
}

// The figures of one tree: medians and minimums of each way.
struct TreeFigures {
    double bare = 0, full = 0, xcopy = 0;  // medians; full: with as many copies in flight as the program chooses
    double byCopies[4] = {};               // full, with 1, 2, 4 and 8 copies in flight
    double bareOnTwoThreads = 0;           // the bare loop's copies on 2 threads
    double withoutBar = 0;                 // full, the status line without the bar and totals
    int64_t files = 0, xcopyFiles = 0;
    double peakMegabytes = 0;  // peak working set after the tree's rounds
};

TreeFigures Measure(const char* title, const std::wstring& source, const std::wstring& target, const Settings& settings,
                    StatusWindow& window) {
    // The drive itself stands in for its snapshot.
    const std::wstring shown = source.substr(4);  // "C:\...", as the user knows it
    const std::wstring device = source.substr(0, 6);  // "\\?\C:"
    const int chosen = CopyThreadsFor(target, 0);
    auto treeCopy = [&](CopyProgress* progress, int copies, int64_t temporaryFrom = kTemporaryFromBytes) {
        window.Status().Restart();  // the bar empty again
        TreeCopyJob job;
        job.options.temporaryFromBytes = temporaryFrom;
        job.options.copyThreads = copies;
        job.devicePath = device;
        job.overwriteAnswer = Answer::YesToAll;
        job.readOnlyAnswer = Answer::YesToAll;
        job.collaborators.progress = progress;
        job.options.ignoreErrors = true;
        CopyTree(job, shown, target);
        return job.outcome.counters.files;
    };
    struct Way {
        const char* name;
        std::function<void()> copy;
        std::function<void()> afterwards = nullptr;  // untimed
        std::vector<double> seconds;
    };
    std::vector<Way> ways;
    TreeFigures figures;
    ways.push_back({"bare listing + CopyFileW", [&] { figures.files = 0; BareCopy(source, target, figures.files); }});
    const std::string chosenName =
        "CopyTree, full, " + std::to_string(chosen) + (chosen == 1 ? " copy (chosen)" : " copies (chosen)");
    ways.push_back({chosenName.c_str(), [&] { treeCopy(&window.Status(), chosen); }});
    WithoutTotals withoutBar(window.Status());
    ways.push_back({"  full, status line without bar", [&] { treeCopy(&withoutBar, chosen); }});
    ways.push_back({"xcopy /E /I /Q /Y", [&] { XCopy(source, target); },
                    [&] { figures.xcopyFiles = CountFiles(target); }});
    int64_t threadedFiles = 0;
    ways.push_back({"  bare, copies on 2 threads", [&] { BareCopyOnThreads(source, target, 2, threadedFiles); }});
    const int counts[4] = {1, 2, 4, 8};
    const char* names[4] = {"  full, 1 copy at a time", "  full, 2 copies in flight", "  full, 4 copies in flight",
                            "  full, 8 copies in flight"};
    const size_t firstCount = ways.size();
    for (int i = 0; i < 4; ++i) ways.push_back({names[i], [&, i] { treeCopy(&window.Status(), counts[i]); }});
    if (settings.breakdown) {
        ways.push_back({"CopyTree, no status, 1 copy", [&] { treeCopy(nullptr, 1); }});
        ways.push_back({"  every file via temp name", [&] { treeCopy(nullptr, 1, 0); }});
    }

    const double sectionStart = Now();
    TimeOnce(ways[0].copy, target);  // warm the caches once
    // Each round runs every way, starting one further along: no way always
    // comes first after the tree was written or last before the next round.
    for (int round = 0; round < settings.rounds; ++round)
        for (size_t k = 0; k < ways.size(); ++k) {
            Way& way = ways[(round + k) % ways.size()];
            way.seconds.push_back(TimeOnce(way.copy, target));
            if (way.afterwards) way.afterwards();
        }
    RemoveFolderTree(target);
    figures.bare = Median(ways[0].seconds);
    figures.full = Median(ways[1].seconds);
    figures.withoutBar = Median(ways[2].seconds);
    figures.xcopy = Median(ways[3].seconds);
    for (int i = 0; i < 4; ++i) figures.byCopies[i] = Median(ways[firstCount + i].seconds);
    figures.bareOnTwoThreads = Median(ways[firstCount - 1].seconds);
    figures.peakMegabytes = PeakWorkingSetMegabytes();

    std::printf("%s (%lld files, %d rounds, rotating order; %.0f s in all)\n", title,
                static_cast<long long>(figures.files), settings.rounds, Now() - sectionStart);
    std::printf("  %-32s %9s %9s %8s %8s\n", "", "median s", "min s", "med/bare", "min/bare");
    for (const Way& way : ways)
        std::printf("  %-32s %9.3f %9.3f %7.3fx %7.3fx\n", way.name, Median(way.seconds), Minimum(way.seconds),
                    Median(way.seconds) / figures.bare, Minimum(way.seconds) / Minimum(ways[0].seconds));
    if (figures.xcopyFiles != figures.files)
        std::printf("  xcopy copied %lld of %lld files\n", static_cast<long long>(figures.xcopyFiles),
                    static_cast<long long>(figures.files));
    std::printf("  peak working set so far: %.1f MB\n", figures.peakMegabytes);
    std::fflush(stdout);
    return figures;
}

// The progress path's steps alone, without copying, in microseconds per call.
void MeasureSteps(StatusWindow& window) {
    const int calls = 5000;
    StatusPanel& panel = window.Panel();
    const TextWidthFunction measure = [&panel](const std::wstring& text) { return panel.TextWidth(text); };
    CopyCounters counters{1234, 56, 7890123};
    const std::wstring path = L"C:\\Users\\someone\\Documents\\Projects\\2012\\reports\\document number 1234.txt";
    auto perCall = [&](const char* name, const std::function<void(int)>& step) {
        const double start = Now();
        for (int i = 0; i < calls; ++i) step(i);
        std::printf("  %-34s %8.1f us\n", name, (Now() - start) / calls * 1e6);
    };
    std::printf("progress steps, per call\n");
    std::wstring text;
    perCall("progress text, no measuring", [&](int i) {
        counters.files = i;
        text = ProgressText(CountersText(counters), path, nullptr, 0);
    });
    const CopyTotals totals{30000, 4'500'000'000};
    perCall("progress text with totals, time left", [&](int i) {
        counters.files = i;
        text = ProgressText(TotalsText(counters, totals, 180.0), path, nullptr, 0);
    });
    perCall("progress text, measured", [&](int i) {
        counters.files = i;
        text = ProgressText(CountersText(counters), path, measure, panel.Width());
    });
    perCall("text width (one measurement)", [&](int) { measure(path); });
    perCall("window text stored (no paint)", [&](int i) {
        const std::wstring t = path + std::to_wstring(i);
        DefWindowProcW(panel.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
    });
    perCall("SetWindowTextW on the static",
            [&](int i) { SetWindowTextW(panel.Handle(), (path + std::to_wstring(i)).c_str()); });
    perCall("text set + painted at once", [&](int i) { panel.ShowText(path + std::to_wstring(i)); });
    perCall("Escape key polled (GetAsyncKeyState)", [&](int) { GetAsyncKeyState(VK_ESCAPE); });
    perCall("UserWantsToCancel", [&](int) { UserWantsToCancel(L"", ShowMessageBox); });
    perCall("queue status asked", [&](int) { GetQueueStatus(QS_ALLINPUT); });
    perCall("pending messages processed", [&](int) { ProcessPendingMessages(); });
    const std::wstring folder = path.substr(0, path.rfind(L'\\') + 1);
    const std::wstring name = path.substr(folder.size());
    perCall("status line, a large file's text", [&](int i) {
        counters.files = i;
        window.Status().FileStarting(counters, folder, name, kQuickCopyBytes);
    });
    ProgressBar& bar = window.Bar();
    perCall("progress bar moved a step", [&](int i) { bar.SetPosition(i % ProgressBar::kSteps); });
    perCall("status line, a quick copy's text", [&](int i) {
        counters.files = i;
        window.Status().FileStarting(counters, folder, name, 1);
    });
}

// Pings the window from another thread while it is alive and keeps the
// longest wait for an answer.
class AnswerWatch {
public:
    explicit AnswerWatch(HWND window) : window_(window), thread_([this] { Run(); }) {}
    ~AnswerWatch() { Stop(); }
    // Answers the last ping while the watch ends; only what came before counts.
    double Stop() {
        const double longest = longest_;
        stop_ = true;
        while (!ended_) ProcessPendingMessages();
        if (thread_.joinable()) thread_.join();
        return longest;
    }

private:
    void Run() {
        while (!stop_) {
            const double start = Now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
            if (!stop_) longest_ = std::max(longest_.load(), Now() - start);
            Sleep(5);
        }
        ended_ = true;
    }
    HWND window_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<double> longest_{0};
    std::thread thread_;
};

// The longest wait for the window's answer while the large files are copied
// with the whole progress path.
void MeasureAnswers(const std::wstring& source, const std::wstring& target, StatusWindow& window) {
    const std::wstring shown = source.substr(4);
    std::printf("window answers during the large-file copy (longest wait for an answer)\n");
    RemoveFolderTree(target);
    TreeCopyJob job;
    job.devicePath = source.substr(0, 6);
    job.overwriteAnswer = Answer::YesToAll;
    job.options.copyThreads = CopyThreadsFor(target, 0);
    job.collaborators.progress = &window.Status();
    AnswerWatch watch(window.Handle());
    const double start = Now();
    job.options.ignoreErrors = true;
    CopyTree(job, shown, target);
    const double took = Now() - start;
    const double longest = watch.Stop();
    std::printf("  %-34s %8.1f ms   (copy %.3f s)\n", "large files, copies in flight", longest * 1000, took);
    RemoveFolderTree(target);
}

// New files written straight under their names or under a temporary name
// and renamed, by file size: what the temporary way costs per file.
void MeasureTemporaryNames(const std::wstring& root, int rounds) {
    std::printf("new files under a temporary name, then renamed (best of %d)\n", rounds);
    std::printf("  %10s %6s %12s %12s %8s\n", "size", "files", "direct ms", "temp ms", "ratio");
    for (size_t size : {size_t{1} << 10, size_t{4} << 10, size_t{16} << 10, size_t{64} << 10, size_t{256} << 10,
                        size_t{1} << 20}) {
        const int files = static_cast<int>(std::clamp<size_t>((size_t{64} << 20) / size, 20, 1000));
        const std::wstring source = root + L"\\sizes";
        RemoveFolderTree(source);
        CreateDirectoryW(source.c_str(), nullptr);
        for (int i = 0; i < files; ++i) WriteBytes(source + L"\\f" + std::to_wstring(i), size, 'x');
        double best[2] = {1e300, 1e300};
        for (int round = 0; round < rounds; ++round) {
            for (int way = 0; way < 2; ++way) {
                const std::wstring target = root + L"\\sizes-target";
                RemoveFolderTree(target);
                CreateDirectoryW(target.c_str(), nullptr);
                const double start = Now();
                for (int i = 0; i < files; ++i) {
                    const std::wstring name = L"\\f" + std::to_wstring(i);
                    CopyNewFile(source + name, target + name, way == 1);
                }
                best[way] = std::min(best[way], Now() - start);
                RemoveFolderTree(target);
            }
        }
        std::printf("  %10zu %6d %12.3f %12.3f %7.3fx\n", size, files, best[0] * 1000, best[1] * 1000,
                    best[1] / best[0]);
        RemoveFolderTree(source);
    }
}

// New small files copied straight under their names, with and without the
// journal's two lines per file (what a killed run left is found by them).
void MeasureJournal(const std::wstring& root, int rounds) {
    std::printf("new small files with the journal of files being written (best of %d)\n", rounds);
    std::printf("  %10s %6s %12s %12s %8s\n", "size", "files", "plain ms", "journal ms", "ratio");
    for (size_t size : {size_t{1} << 10, size_t{16} << 10, size_t{200} << 10}) {
        const int files = size > (size_t{64} << 10) ? 200 : 1000;
        const std::wstring source = root + L"\\journal";
        RemoveFolderTree(source);
        CreateDirectoryW(source.c_str(), nullptr);
        for (int i = 0; i < files; ++i) WriteBytes(source + L"\\f" + std::to_wstring(i), size, 'j');
        double best[2] = {1e300, 1e300};
        for (int round = 0; round < rounds; ++round) {
            for (int way = 0; way < 2; ++way) {
                const std::wstring target = root + L"\\journal-target";
                RemoveFolderTree(target);
                CreateDirectoryW(target.c_str(), nullptr);
                const double start = Now();
                {
                    WriteJournal journal(target);
                    for (int i = 0; i < files; ++i) {
                        const std::wstring name = L"\\f" + std::to_wstring(i);
                        CopyNewFile(source + name, target + name, false, {CopyFileExW, nullptr, way == 1 ? &journal : nullptr});
                    }
                }
                best[way] = std::min(best[way], Now() - start);
                RemoveFolderTree(target);
            }
        }
        std::printf("  %10zu %6d %12.3f %12.3f %7.3fx\n", size, files, best[0] * 1000, best[1] * 1000,
                    best[1] / best[0]);
        RemoveFolderTree(source);
    }
}

// A second run over a copy that is up to date: update mode against a bare
// listing of the source and target trees (nothing opened). Then 1 % of the
// files change, and the next run must copy exactly those.
struct UpdateFigures {
    double listing = 0, update = 0;
    int64_t changed = 0, copied = 0, unchanged = 0;
};

UpdateFigures MeasureUpdate(const std::wstring& source, const std::wstring& target, const Settings& settings,
                            StatusWindow& window) {
    const std::wstring shown = source.substr(4);
    const std::wstring device = source.substr(0, 6);
    auto updateRun = [&](TreeCopyJob& job) {
        job.devicePath = device;
        job.options.update = true;
        job.options.copyThreads = CopyThreadsFor(target, 0);
        job.collaborators.progress = &window.Status();
        window.Status().Restart();
        job.options.ignoreErrors = true;
        CopyTree(job, shown, target);
    };
    const double sectionStart = Now();
    RemoveFolderTree(target);
    TreeCopyJob first;
    updateRun(first);  // the copy that later runs find up to date
    std::vector<double> listing, update;
    for (int round = 0; round < settings.rounds; ++round) {
        for (int way = 0; way < 2; ++way) {
            const bool listFirst = (round + way) % 2 == 0;
            const double start = Now();
            if (listFirst) {
                ListTree(source);
                ListTree(target);
                listing.push_back(Now() - start);
            } else {
                TreeCopyJob job;
                updateRun(job);
                update.push_back(Now() - start);
                if (job.outcome.counters.files != 0) std::printf("  update run copied %lld files!\n", (long long)job.outcome.counters.files);
            }
        }
    }
    UpdateFigures figures;
    figures.listing = Median(listing);
    figures.update = Median(update);
    // 1 % of the files change: one in a hundred gets longer.
    int64_t index = 0;
    std::function<void(const std::wstring&)> touch = [&](const std::wstring& folder) {
        WIN32_FIND_DATAW data;
        UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
        if (!find) return;
        std::vector<std::wstring> folders;
        do {
            const std::wstring name = data.cFileName;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (name != L"." && name != L"..") folders.push_back(folder + L"\\" + name);
            } else if (index++ % 100 == 0) {
                WriteBytes(folder + L"\\" + name, 3600, 'u');  // no file of the tree has this size
                ++figures.changed;
            }
        } while (FindNextFileW(find.Get(), &data));
        find.Reset();
        for (const std::wstring& next : folders) touch(next);
    };
    touch(source);
    TreeCopyJob after;
    updateRun(after);
    figures.copied = after.outcome.counters.files;
    figures.unchanged = after.outcome.filesUnchanged;
    RemoveFolderTree(target);
    std::printf("update run over an up-to-date copy (%d rounds, alternating; %.0f s in all)\n", settings.rounds,
                Now() - sectionStart);
    std::printf("  %-32s %9.3f s\n", "bare listing of source and target", figures.listing);
    std::printf("  %-32s %9.3f s  %7.3fx\n", "CopyTree /u, full progress", figures.update,
                figures.update / figures.listing);
    std::printf("  after %lld of %lld files changed: %lld copied, %lld unchanged\n", (long long)figures.changed,
                (long long)CountFiles(source), (long long)figures.copied, (long long)figures.unchanged);
    std::fflush(stdout);
    return figures;
}

// A mirror run (/m) over a copy that is up to date, against the same bare
// listing of both trees: what the mirror adds to an update run is the
// target's folders listed in full and nothing to remove.
struct MirrorFigures {
    double listing = 0, mirror = 0;
    int64_t removed = 0;
};

MirrorFigures MeasureMirror(const std::wstring& source, const std::wstring& target, const Settings& settings,
                            StatusWindow& window) {
    auto mirrorRun = [&](TreeCopyJob& job) {
        job.devicePath = source.substr(0, 6);
        job.options.mirror = true;
        job.options.copyThreads = CopyThreadsFor(target, 0);
        job.collaborators.progress = &window.Status();
        window.Status().Restart();
        job.options.ignoreErrors = true;
        CopyTree(job, source.substr(4), target);
    };
    const double sectionStart = Now();
    RemoveFolderTree(target);
    TreeCopyJob first;
    mirrorRun(first);
    std::vector<double> listing, mirror;
    MirrorFigures figures;
    for (int round = 0; round < settings.rounds; ++round) {
        for (int way = 0; way < 2; ++way) {
            const double start = Now();
            if ((round + way) % 2 == 0) {
                ListTree(source);
                ListTree(target);
                listing.push_back(Now() - start);
            } else {
                TreeCopyJob job;
                mirrorRun(job);
                mirror.push_back(Now() - start);
                figures.removed += job.outcome.filesRemoved + job.outcome.foldersRemoved;
                if (job.outcome.counters.files != 0) std::printf("  mirror run copied %lld files!\n", (long long)job.outcome.counters.files);
            }
        }
    }
    figures.listing = Median(listing);
    figures.mirror = Median(mirror);
    RemoveFolderTree(target);
    std::printf("mirror run over an up-to-date copy of %lld files (%d rounds, alternating; %.0f s in all)\n",
                (long long)CountFiles(source), settings.rounds, Now() - sectionStart);
    std::printf("  %-32s %9.3f s\n", "bare listing of source and target", figures.listing);
    std::printf("  %-32s %9.3f s  %7.3fx\n", "CopyTree /m, full progress", figures.mirror,
                figures.mirror / figures.listing);
    std::printf("  removed: %lld (none expected)\n", (long long)figures.removed);
    std::fflush(stdout);
    return figures;
}

// The deciding walk that comes before each run into a target that holds
// files: on a first full copy (an empty target) of the small files, the dry
// run (/m /n: the walk alone) against the whole mirror run, rounds
// alternating which comes first.
struct PlanFigures {
    double full = 0, deciding = 0;
};

PlanFigures MeasurePlan(const std::wstring& source, const std::wstring& target, const Settings& settings,
                        StatusWindow& window, bool mirror = true) {
    auto mirrorRun = [&](bool dryRun) {
        TreeCopyJob job;
        job.devicePath = source.substr(0, 6);
        job.options.mirror = mirror;
        job.options.dryRun = dryRun;
        job.options.copyThreads = CopyThreadsFor(target, 0);
        job.options.ignoreErrors = true;
        job.collaborators.progress = &window.Status();
        window.Status().Restart();
        CopyTree(job, source.substr(4), target);
        return dryRun ? job.plan.filesNew : job.outcome.counters.files;
    };
    const double sectionStart = Now();
    std::vector<double> full, deciding;
    int64_t decided = 0, copied = 0;
    for (int round = 0; round < settings.rounds; ++round) {
        for (int way = 0; way < 2; ++way) {
            RemoveFolderTree(target);
            CreateDirectoryW(target.c_str(), nullptr);
            const bool dryRun = (round + way) % 2 == 0;
            const double start = Now();
            (dryRun ? decided : copied) = mirrorRun(dryRun);
            (dryRun ? deciding : full).push_back(Now() - start);
        }
    }
    RemoveFolderTree(target);
    PlanFigures figures{Median(full), Median(deciding)};
    std::printf("deciding walk before a first full %s copy (%d rounds, alternating; %.0f s in all)\n",
                mirror ? "mirror" : "plain", settings.rounds, Now() - sectionStart);
    std::printf("  %-32s %9.3f s  (%lld files copied)\n",
                mirror ? "CopyTree /m into an empty target" : "CopyTree into an empty target", figures.full,
                (long long)copied);
    std::printf("  %-32s %9.3f s  %7.3fx  (%lld files decided)\n",
                mirror ? "the deciding walk alone (/m /n)" : "the counting walk alone (/n)", figures.deciding,
                figures.deciding / figures.full, (long long)decided);
    std::fflush(stdout);
    return figures;
}

// The peak working set of a process that only decides (/m /n) over the tree
// at `source` into an empty target: run in a process of its own, so that
// nothing else this benchmark did counts.
double PlanPeakMegabytes(const std::wstring& source, const std::wstring& target) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --plan-peak \"" + source + L"\" \"" + target + L"\"";
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return -1;
    UniqueKernelHandle process(started.hProcess), thread(started.hThread);
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD kilobytes = 0;
    GetExitCodeProcess(process.Get(), &kilobytes);
    return kilobytes / 1024.0;
}

// The child of PlanPeakMegabytes: its exit code is its peak in KB.
[[noreturn]] void PlanPeakChild(const std::wstring& source, const std::wstring& target) {
    TreeCopyJob job;
    job.devicePath = source.substr(0, 6);
    job.options.mirror = true;
    job.options.dryRun = true;
    CopyTree(job, source.substr(4), target);
    ExitProcess(static_cast<UINT>(PeakWorkingSetMegabytes() * 1024));
}

// The tree copy with a switch and without it, as many copies in flight as
// the program chooses, no progress; rounds alternate which comes first. The
// median with it over the median without. `counted` names what the run with
// it counts (outcome), which shows it did its work.
double MeasureSwitch(const char* title, const char* name, const std::function<void(TreeCopyJob&)>& turnOn,
                     const char* counted, const std::function<int64_t(const CopyOutcome&)>& count,
                     const std::wstring& source, const std::wstring& target, const Settings& settings) {
    const std::wstring shown = source.substr(4);
    const std::wstring device = source.substr(0, 6);
    int64_t counts = 0, files = 0;
    auto treeCopy = [&](bool on) {
        TreeCopyJob job;
        job.devicePath = device;
        job.options.copyThreads = CopyThreadsFor(target, 0);
        job.options.ignoreErrors = true;
        if (on) turnOn(job);
        CopyTree(job, shown, target);
        files = job.outcome.counters.files;
        if (on) counts = count(job.outcome);
    };
    const double sectionStart = Now();
    TimeOnce([&] { treeCopy(false); }, target);  // warm the caches once
    std::vector<double> plain, with;
    for (int round = 0; round < settings.rounds; ++round)
        for (int way = 0; way < 2; ++way) {
            const bool on = (round + way) % 2 == 1;
            (on ? with : plain).push_back(TimeOnce([&] { treeCopy(on); }, target));
        }
    RemoveFolderTree(target);
    std::printf("%s, %s or not (%lld files, %lld %s, %d rounds, alternating; %.0f s in all)\n", title, name,
                static_cast<long long>(files), static_cast<long long>(counts), counted, settings.rounds,
                Now() - sectionStart);
    std::printf("  %-32s %9s %9s\n", "", "median s", "min s");
    std::printf("  %-32s %9.3f %9.3f\n", "CopyTree", Median(plain), Minimum(plain));
    std::printf("  %-32s %9.3f %9.3f  %7.3fx\n", ("CopyTree " + std::string(name)).c_str(), Median(with),
                Minimum(with), Median(with) / Median(plain));
    std::fflush(stdout);
    return Median(with) / Median(plain);
}

// Every copy read back past the cache and compared (/v).
double MeasureVerify(const char* title, const std::wstring& source, const std::wstring& target,
                     const Settings& settings) {
    return MeasureSwitch(
        title, "/v", [](TreeCopyJob& job) { job.options.verify = true; }, "verified",
        [](const CopyOutcome& outcome) { return outcome.filesVerified; }, source, target, settings);
}

// Every copy and folder given its source's security (/p), as the file
// system under the benchmark keeps it; what could not be kept is counted
// (none expected).
double MeasurePermissions(const char* title, const std::wstring& source, const std::wstring& target,
                          const Settings& settings) {
    return MeasureSwitch(
        title, "/p", [](TreeCopyJob& job) { job.options.permissions = true; }, "not kept",
        [](const CopyOutcome& outcome) {
            return outcome.filesSecurityNotKept + outcome.foldersSecurityNotKept +
                   (outcome.permissionsLost.empty() ? 0 : 1000000);
        },
        source, target, settings);
}

// The default retries against none (/w:0) when nothing fails: the same
// copy of the small files, alternating, as many copies in flight as chosen.
struct RetryFigures {
    double retries = 0, none = 0;
};

RetryFigures MeasureRetries(const std::wstring& source, const std::wstring& target, const Settings& settings,
                            StatusWindow& window) {
    const std::wstring shown = source.substr(4);
    const std::wstring device = source.substr(0, 6);
    const int chosen = CopyThreadsFor(target, 0);
    auto treeCopy = [&](int retries) {
        TreeCopyJob job;
        job.options.copyThreads = chosen;
        job.options.retries = retries;
        job.devicePath = device;
        job.collaborators.progress = &window.Status();
        window.Status().Restart();
        job.options.ignoreErrors = true;
        CopyTree(job, shown, target);
        if (job.outcome.copiesRetried != 0)
            std::printf("  %lld copies were retried!\n", (long long)job.outcome.copiesRetried);
    };
    const double sectionStart = Now();
    TimeOnce([&] { treeCopy(0); }, target);  // warm the caches once
    std::vector<double> withRetries, without;
    for (int round = 0; round < settings.rounds; ++round)
        for (int way = 0; way < 2; ++way) {
            const bool retriesFirst = (round + way) % 2 == 0;
            const int retries = retriesFirst ? kDefaultRetries : 0;
            (retriesFirst ? withRetries : without).push_back(TimeOnce([&] { treeCopy(retries); }, target));
        }
    RemoveFolderTree(target);
    RetryFigures figures{Median(withRetries), Median(without)};
    std::printf("retries when nothing fails (%d rounds, alternating, %d copies in flight; %.0f s in all)\n",
                settings.rounds, chosen, Now() - sectionStart);
    std::printf("  %-32s %9s %9s\n", "", "median s", "min s");
    std::printf("  %-32s %9.3f %9.3f\n", "CopyTree, /w:0", figures.none, Minimum(without));
    std::printf("  %-32s %9.3f %9.3f  %7.3fx\n", ("CopyTree, default /w:" + std::to_string(kDefaultRetries)).c_str(),
                figures.retries, Minimum(withRetries), figures.retries / figures.none);
    std::fflush(stdout);
    return figures;
}

bool ReadArguments(int argc, wchar_t** argv, Settings& settings) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring option = argv[i];
        const wchar_t* value = argv[i + 1];
        if (option == L"--small-files") settings.smallFiles = _wtoi(value);
        else if (option == L"--folders") settings.folders = _wtoi(value);
        else if (option == L"--huge-files") settings.hugeFiles = _wtoi(value);
        else if (option == L"--busy-files") settings.busyFiles = _wtoi(value);
        else if (option == L"--depth") settings.depth = _wtoi(value);
        else if (option == L"--large-files") settings.largeFiles = _wtoi(value);
        else if (option == L"--large-mb") settings.largeMegabytes = _wtoi(value);
        else if (option == L"--rounds") settings.rounds = std::max(1, _wtoi(value));
        else if (option == L"--dir") settings.dir = value;
        else if (option == L"--pin") settings.pin = _wtoi(value);
        else if (option == L"--breakdown") settings.breakdown = _wtoi(value) != 0;
        else if (option == L"--only") settings.only = value;
        else return false;
    }
    return argc % 2 == 1;
}

// One goal: the full progress path's median over another way's median.
void PrintGoal(const char* what, double figure, double limit) {
    std::printf("  %-44s %7.3fx   goal <= %.2fx   %s\n", what, figure, limit, figure <= limit ? "met" : "MISSED");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--spin") Spin(_wtoi(argv[2]));
    if (argc == 4 && std::wstring(argv[1]) == L"--plan-peak") PlanPeakChild(argv[2], argv[3]);
    Settings settings;
    if (!ReadArguments(argc, argv, settings)) {
        std::fprintf(stderr, "usage: copy_bench [--small-files N] [--folders N] [--huge-files N] [--busy-files N] [--depth N] "
                             "[--large-files N] [--large-mb N] [--rounds N] [--dir PATH] [--pin CPU] "
                             "[--breakdown 1] [--only mirror|verify|retries|permissions|plan|progress]\n");
        return 2;
    }
    if (settings.pin >= 0) {
        if (!SetProcessAffinityMask(GetCurrentProcess(), DWORD_PTR{1} << settings.pin)) {
            std::fprintf(stderr, "cannot pin to CPU %d\n", settings.pin);
            return 2;
        }
        std::printf("pinned to CPU %d; pin the wineserver too: taskset -cp %d $(pgrep wineserver)\n", settings.pin,
                    settings.pin);
    }
    if (settings.dir.empty()) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        settings.dir = std::wstring(temp) + L"vantorel-bench";
    }
    wchar_t full[MAX_PATH];
    GetFullPathNameW(settings.dir.c_str(), MAX_PATH, full, nullptr);
    const std::wstring root = L"\\\\?\\" + std::wstring(full);
    if (root.size() < 7 || root[5] != L':') {
        std::fprintf(stderr, "--dir must be on a drive with a letter\n");
        return 2;
    }
    RemoveFolderTree(root);
    CreateDirectoryW(root.c_str(), nullptr);

    std::printf("generating %d small files in %d folders, a tree %d folders deep, %d large files of %d MB\n",
                settings.smallFiles, settings.folders, settings.depth, settings.largeFiles, settings.largeMegabytes);
    std::fflush(stdout);
    GenerateSmallTree(root + L"\\small", settings);
    if (settings.only == L"verify") {
        GenerateLargeTree(root + L"\\large", settings);
        const double small = MeasureVerify("small files", root + L"\\small", root + L"\\target", settings);
        const double large = MeasureVerify("large files", root + L"\\large", root + L"\\target", settings);
        std::printf("goals (medians; /v over the plain copy)\n");
        PrintGoal("small files, read back", small, 2.0);
        PrintGoal("large files, read back", large, 2.0);
        RemoveFolderTree(root);
        return 0;
    }
    if (settings.only == L"permissions") {
        const double small = MeasurePermissions("small files", root + L"\\small", root + L"\\target", settings);
        std::printf("goals (medians; /p over the plain copy)\n");
        PrintGoal((std::to_string(settings.smallFiles) + " small files, permissions kept").c_str(), small, 1.2);
        RemoveFolderTree(root);
        return 0;
    }
    if (settings.only == L"plan") {
        StatusWindow window;
        const PlanFigures plan = MeasurePlan(root + L"\\small", root + L"\\target", settings, window);
        const MirrorFigures mirror = MeasureMirror(root + L"\\small", root + L"\\target", settings, window);
        // Memory flat in the tree's size: the same walk over ten times the files.
        Settings bigger = settings;
        bigger.smallFiles = settings.smallFiles * 10;
        bigger.folders = settings.folders * 10;
        std::printf("generating %d more small files for the memory figure\n", bigger.smallFiles);
        std::fflush(stdout);
        GenerateSmallTree(root + L"\\bigger", bigger);
        const double small = PlanPeakMegabytes(root + L"\\small", root + L"\\target");
        const double big = PlanPeakMegabytes(root + L"\\bigger", root + L"\\target");
        std::printf("peak working set of the deciding walk: %.1f MB at %d files, %.1f MB at %d files: %+.1f MB\n",
                    small, settings.smallFiles, big, bigger.smallFiles, big - small);
        std::printf("goals (medians)\n");
        PrintGoal("deciding walk over the first full copy", plan.deciding / plan.full, 0.10);
        PrintGoal("mirror run over the bare listing", mirror.mirror / mirror.listing, 1.3);
        std::printf("  %-44s %8.1f MB  (goal: at most %.1f MB)\n", "memory at ten times the files, above",
                    big - small, 10.0);
        RemoveFolderTree(root);
        return 0;
    }
    if (settings.only == L"mirror") {
        // The update run beside it, measured alike: what the mirror adds to /u.
        StatusWindow window;
        const UpdateFigures update = MeasureUpdate(root + L"\\small", root + L"\\target", settings, window);
        const MirrorFigures mirror = MeasureMirror(root + L"\\small", root + L"\\target", settings, window);
        PrintGoal("update run over the bare listing", update.update / update.listing, 1.3);
        PrintGoal("mirror run over the bare listing", mirror.mirror / mirror.listing, 1.3);
        RemoveFolderTree(root);
        return 0;
    }
    if (settings.only != L"retries") {
        GenerateDeepTree(root + L"\\deep", settings.depth);
        GenerateLargeTree(root + L"\\large", settings);
    }

    StatusWindow window;
    if (settings.breakdown) MeasureSteps(window);
    const std::wstring target = root + L"\\target";
    if (settings.only == L"progress") {
        const PlanFigures counting = MeasurePlan(root + L"\\small", target, settings, window, false);
        const TreeFigures smallTree = Measure("small files", root + L"\\small", target, settings, window);
        const TreeFigures largeTree = Measure("large files", root + L"\\large", target, settings, window);
        std::printf("goals (medians)\n");
        PrintGoal("counting walk over the first full copy", counting.deciding / counting.full, 0.10);
        PrintGoal("small files, progress bar and totals over none", smallTree.full / smallTree.withoutBar, 1.02);
        PrintGoal("large files, progress bar and totals over none", largeTree.full / largeTree.withoutBar, 1.02);
        RemoveFolderTree(root);
        return 0;
    }
    if (settings.only == L"retries") {
        const RetryFigures retries = MeasureRetries(root + L"\\small", target, settings, window);
        PrintGoal("default retries over /w:0, nothing failing", retries.retries / retries.none, 1.02);
        RemoveFolderTree(root);
        return 0;
    }
    const TreeFigures smallTree = Measure("small files", root + L"\\small", target, settings, window);
    const UpdateFigures update = MeasureUpdate(root + L"\\small", target, settings, window);
    const MirrorFigures mirror = MeasureMirror(root + L"\\small", target, settings, window);
    const RetryFigures retries = MeasureRetries(root + L"\\small", target, settings, window);
    const TreeFigures deepTree = Measure("deep tree", root + L"\\deep", target, settings, window);
    const TreeFigures largeTree = Measure("large files", root + L"\\large", target, settings, window);
    TreeFigures busyTree;
    if (settings.pin >= 0 && settings.busyFiles > 0) {
        // Everything runs at half speed or less beside the spinner: a smaller tree.
        Settings busy = settings;
        busy.smallFiles = settings.busyFiles;
        busy.folders = std::max(1, settings.folders * settings.busyFiles / std::max(settings.smallFiles, 1));
        GenerateSmallTree(root + L"\\busy", busy);
        BusyProcess spinner(settings.pin);
        if (spinner.Running())
            busyTree = Measure("small files, a busy process on the same CPU", root + L"\\busy", target, busy, window);
        RemoveFolderTree(root + L"\\busy");
    }
    TreeFigures hugeTree;
    if (settings.hugeFiles > 0) {
        RemoveFolderTree(root + L"\\small");
        Settings many = settings;
        many.smallFiles = settings.hugeFiles;
        many.folders = std::max(settings.folders, settings.hugeFiles / 66);
        GenerateSmallTree(root + L"\\huge", many);
        hugeTree = Measure("many small files", root + L"\\huge", target, many, window);
    }
    if (settings.breakdown) {
        MeasureAnswers(root + L"\\large", target, window);
        MeasureTemporaryNames(root, settings.rounds);
        MeasureJournal(root, settings.rounds);
    }

    std::printf("goals (medians; full progress path over the bare loop)\n");
    PrintGoal((std::to_string(settings.smallFiles) + " small files, copies in flight").c_str(),
              smallTree.full / smallTree.bare, 0.6);
    std::printf("  %-44s", "  by copies in flight (1, 2, 4, 8)");
    for (double seconds : smallTree.byCopies) std::printf(" %6.3fx", seconds / smallTree.bare);
    std::printf("\n");
    std::printf("  %-44s %6.3fx\n", "  the bare loop's copies on 2 threads", smallTree.bareOnTwoThreads / smallTree.bare);
    if (settings.hugeFiles > 0)
        PrintGoal((std::to_string(settings.hugeFiles) + " small files").c_str(), hugeTree.full / hugeTree.bare, 0.6);
    PrintGoal(("depth " + std::to_string(settings.depth)).c_str(), deepTree.full / deepTree.bare, 1.10);
    PrintGoal("update run over the bare listing", update.update / update.listing, 1.3);
    PrintGoal("mirror run over the bare listing", mirror.mirror / mirror.listing, 1.3);
    std::printf("  %-44s %s (%lld changed, %lld copied)\n", "update run copies exactly the changed files",
                update.copied == update.changed ? "yes" : "NO", (long long)update.changed, (long long)update.copied);
    if (busyTree.bare > 0)
        PrintGoal((std::to_string(settings.busyFiles) + " files beside a busy process").c_str(),
                  busyTree.full / busyTree.bare, 1.20);
    PrintGoal("large files", largeTree.full / largeTree.bare, 1.02);
    std::printf("the progress bar, totals and time left (full progress path over the same without them)\n");
    PrintGoal("small files", smallTree.full / smallTree.withoutBar, 1.02);
    PrintGoal("deep tree", deepTree.full / deepTree.withoutBar, 1.02);
    PrintGoal("large files", largeTree.full / largeTree.withoutBar, 1.02);
    PrintGoal("default retries over /w:0, nothing failing", retries.retries / retries.none, 1.02);
    std::printf("ahead of xcopy (full progress path over xcopy)\n");
    PrintGoal("small files", smallTree.full / smallTree.xcopy, 1.0);
    if (settings.hugeFiles > 0) PrintGoal("many small files", hugeTree.full / hugeTree.xcopy, 1.0);
    PrintGoal("deep tree", deepTree.full / deepTree.xcopy, 1.0);
    if (busyTree.xcopy > 0) PrintGoal("busy CPU", busyTree.full / busyTree.xcopy, 1.0);
    PrintGoal("large files", largeTree.full / largeTree.xcopy, 1.0);
    std::printf("peak working set after each tree (flat: the path keeps nothing per file)\n");
    std::printf("  small %.1f MB, deep %.1f MB, large %.1f MB", smallTree.peakMegabytes, deepTree.peakMegabytes,
                largeTree.peakMegabytes);
    if (busyTree.bare > 0) std::printf(", busy %.1f MB", busyTree.peakMegabytes);
    if (settings.hugeFiles > 0) std::printf(", %d files %.1f MB", settings.hugeFiles, hugeTree.peakMegabytes);
    std::printf("\n");
    RemoveFolderTree(root);
    return 0;
}
