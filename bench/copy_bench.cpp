// Measures what the tree copy costs over a bare loop of listing and file
// copy, once without status and once with the whole progress path of the
// main window (text, shortening, status panel with its paced painting,
// Escape poll, pending messages). With --breakdown, the steps one at a time
// and the same path with every text painted at once. Also: what writing a
// new file under a temporary name and renaming it costs, by file size, and
// the longest wait for the window's answer while large files are copied.
//
//   copy_bench [--small-files N] [--folders N] [--large-files N] [--large-mb N]
//              [--rounds N] [--dir PATH] [--breakdown 1]

#include <windows.h>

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
#include "common/cancel.h"
#include "copy/copy_tree.h"
#include "copy/file_ops.h"
#include "win32/file_tree.h"
#include "win32/handles.h"
#include "win32/label.h"
#include "win32/message_loop.h"

namespace {

struct Settings {
    int smallFiles = 20000;
    int folders = 300;
    int largeFiles = 3;
    int largeMegabytes = 300;
    int rounds = 3;
    bool breakdown = false;
    std::wstring dir;
};

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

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

// A main window with a status panel, as the program shows it: the same
// label and the same steps as the main window's ShowStatus.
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
        panel_ = Label(window_, LabelArgs{1, L"", false, true});
        MoveWindow(panel_.Handle(), 0, 140, 600, 18, TRUE);
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        SetActiveForm(window_);
        ProcessPendingMessages();
    }
    ~StatusWindow() {
        SetActiveForm(nullptr);
        DestroyWindow(window_);
    }

    ProgressView View() {
        return {[this](const std::wstring& text) { return panel_.TextWidth(text); }, [this] { return panel_.Width(); },
                [this] { panel_.LetNextTextWait(); }};
    }
    // Every text painted at once, as before the paced status line.
    ProgressView ViewPaintingAll() {
        ProgressView view = View();
        view.quickCopyNext = nullptr;
        return view;
    }

    Label& Panel() { return panel_; }
    HWND Handle() const { return window_; }

    // What the main window's ShowStatus does: show, poll Escape, keep the window alive.
    void Show(const std::wstring& text) {
        panel_.ShowText(text);
        if (UserWantsToCancel(L"")) throw EAbort();
        ProcessPendingMessages();
    }

private:
    HWND window_ = nullptr;
    Label panel_;
};

struct Timing {
    const char* name;
    double best = 1e300;
};

double TimeOnce(const std::function<void()>& copy, const std::wstring& target) {
    RemoveFolderTree(target);
    const double start = Now();
    copy();
    return Now() - start;
}

void Measure(const char* title, const std::wstring& source, const std::wstring& target, const Settings& settings,
             StatusWindow& window) {
    // The drive itself stands in for its snapshot.
    const std::wstring shown = source.substr(4);  // "C:\...", as the user knows it
    const std::wstring device = source.substr(0, 6);  // "\\?\C:"
    auto treeCopy = [&](StatusCallback status, bool paced = true, int64_t temporaryFrom = kTemporaryFromBytes,
                        int64_t ownThreadFrom = kOwnThreadFromBytes) {
        TreeCopyJob job;
        job.temporaryFromBytes = temporaryFrom;
        job.ownThreadFromBytes = ownThreadFrom;
        job.devicePath = device;
        job.overwriteAnswer = Answer::YesToAll;
        job.readOnlyAnswer = Answer::YesToAll;
        job.status = std::move(status);
        if (job.status) job.progress = paced ? window.View() : window.ViewPaintingAll();
        CopyTree(job, shown, target, true);
        return job.counters.files;
    };
    std::vector<std::pair<Timing, std::function<void()>>> ways;
    int64_t bareFiles = 0;
    ways.push_back({{"bare listing + CopyFileW"}, [&] { bareFiles = 0; BareCopy(source, target, bareFiles); }});
    ways.push_back({{"CopyTree, no status"}, [&] { treeCopy({}); }});
    ways.push_back({{"  every file via temp name"}, [&] { treeCopy({}, true, 0); }});
    ways.push_back({{"  no file via temp name"}, [&] { treeCopy({}, true, INT64_MAX); }});
    if (settings.breakdown) {
        // Where the progress path spends its time, one step added at a time.
        ways.push_back({{"  + progress text built"}, [&] { treeCopy([](const std::wstring&) {}); }});
        ways.push_back({{"  + text set, painted each"}, [&] {
            treeCopy([&](const std::wstring& t) { window.Panel().ShowText(t); }, false);
        }});
        ways.push_back({{"  + text set, paced"}, [&] { treeCopy([&](const std::wstring& t) { window.Panel().ShowText(t); }); }});
        ways.push_back({{"full, every text painted"}, [&] {
            treeCopy([&](const std::wstring& t) { window.Show(t); }, false);
        }});
    }
    ways.push_back({{"CopyTree, full progress"}, [&] { treeCopy([&](const std::wstring& t) { window.Show(t); }); }});
    ways.push_back({{"  every file on this thread"}, [&] {
        treeCopy([&](const std::wstring& t) { window.Show(t); }, true, kTemporaryFromBytes, INT64_MAX);
    }});

    TimeOnce(ways[0].second, target);  // warm the caches once
    for (int round = 0; round < settings.rounds; ++round)
        for (auto& [timing, copy] : ways) timing.best = std::min(timing.best, TimeOnce(copy, target));
    RemoveFolderTree(target);

    std::printf("%s (%lld files, best of %d)\n", title, static_cast<long long>(bareFiles), settings.rounds);
    for (auto& [timing, copy] : ways)
        std::printf("  %-26s %9.3f s   %.3fx\n", timing.name, timing.best, timing.best / ways[0].first.best);
}

// The progress path's steps alone, without copying, in microseconds per call.
void MeasureSteps(StatusWindow& window) {
    const int calls = 5000;
    const ProgressView view = window.View();
    CopyCounters counters{1234, 56, 7890123};
    const std::wstring path = L"C:\\Users\\someone\\Documents\\Projects\\2012\\reports\\document number 1234.txt";
    auto perCall = [&](const char* name, const std::function<void(int)>& step) {
        const double start = Now();
        for (int i = 0; i < calls; ++i) step(i);
        std::printf("  %-34s %8.1f us\n", name, (Now() - start) / calls * 1e6);
    };
    std::printf("progress steps, per call\n");
    std::wstring text;
    perCall("progress text, no measuring", [&](int i) { counters.files = i; text = BuildProgressText(counters, path, {}); });
    perCall("progress text, measured", [&](int i) { counters.files = i; text = BuildProgressText(counters, path, view); });
    perCall("text width (one measurement)", [&](int) { view.textWidth(path); });
    HWND panel = window.Panel().Handle();
    perCall("window text stored (no paint)", [&](int i) {
        const std::wstring t = path + std::to_wstring(i);
        DefWindowProcW(panel, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
    });
    perCall("SetWindowTextW on the static", [&](int i) { SetWindowTextW(panel, (path + std::to_wstring(i)).c_str()); });
    perCall("text set + painted at once", [&](int i) { window.Panel().ShowText(path + std::to_wstring(i)); });
    perCall("text set, paced", [&](int i) {
        window.Panel().LetNextTextWait();
        window.Panel().ShowText(path + std::to_wstring(i));
    });
    perCall("Escape key polled (GetAsyncKeyState)", [&](int) { GetAsyncKeyState(VK_ESCAPE); });
    perCall("UserWantsToCancel", [&](int) { UserWantsToCancel(L""); });
    perCall("queue status asked", [&](int) { GetQueueStatus(QS_ALLINPUT); });
    perCall("pending messages processed", [&](int) { ProcessPendingMessages(); });
    perCall("ShowStatus, painted each", [&](int i) { window.Show(path + std::to_wstring(i)); });
    perCall("ShowStatus, paced", [&](int i) {
        window.Panel().LetNextTextWait();
        window.Show(path + std::to_wstring(i));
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
// with the whole progress path, a large file on its own thread or not.
void MeasureAnswers(const std::wstring& source, const std::wstring& target, StatusWindow& window) {
    const std::wstring shown = source.substr(4);
    std::printf("window answers during the large-file copy (longest wait for an answer)\n");
    for (auto [name, ownThreadFrom] : {std::pair{"large files on their own thread", kOwnThreadFromBytes},
                                       std::pair{"every file on the window's thread", INT64_MAX}}) {
        RemoveFolderTree(target);
        TreeCopyJob job;
        job.devicePath = source.substr(0, 6);
        job.overwriteAnswer = Answer::YesToAll;
        job.ownThreadFromBytes = ownThreadFrom;
        job.status = [&](const std::wstring& t) { window.Show(t); };
        job.progress = window.View();
        AnswerWatch watch(window.Handle());
        const double start = Now();
        CopyTree(job, shown, target, true);
        const double took = Now() - start;
        const double longest = watch.Stop();
        std::printf("  %-34s %8.1f ms   (copy %.3f s)\n", name, longest * 1000, took);
    }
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

bool ReadArguments(int argc, wchar_t** argv, Settings& settings) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring option = argv[i];
        const wchar_t* value = argv[i + 1];
        if (option == L"--small-files") settings.smallFiles = _wtoi(value);
        else if (option == L"--folders") settings.folders = _wtoi(value);
        else if (option == L"--large-files") settings.largeFiles = _wtoi(value);
        else if (option == L"--large-mb") settings.largeMegabytes = _wtoi(value);
        else if (option == L"--rounds") settings.rounds = std::max(1, _wtoi(value));
        else if (option == L"--dir") settings.dir = value;
        else if (option == L"--breakdown") settings.breakdown = _wtoi(value) != 0;
        else return false;
    }
    return argc % 2 == 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Settings settings;
    if (!ReadArguments(argc, argv, settings)) {
        std::fprintf(stderr, "usage: copy_bench [--small-files N] [--folders N] [--large-files N] [--large-mb N] "
                             "[--rounds N] [--dir PATH] [--breakdown 1]\n");
        return 2;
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

    std::printf("generating %d small files in %d folders, %d large files of %d MB\n", settings.smallFiles,
                settings.folders, settings.largeFiles, settings.largeMegabytes);
    GenerateSmallTree(root + L"\\small", settings);
    GenerateLargeTree(root + L"\\large", settings);

    StatusWindow window;
    if (settings.breakdown) MeasureSteps(window);
    Measure("small files", root + L"\\small", root + L"\\target", settings, window);
    Measure("large files", root + L"\\large", root + L"\\target", settings, window);
    MeasureAnswers(root + L"\\large", root + L"\\target", window);
    MeasureTemporaryNames(root, settings.rounds);
    RemoveFolderTree(root);
    return 0;
}
