// DLLs planted beside the shipped binaries never run. Users run the program
// elevated from wherever they unpacked it (a Downloads folder): a DLL there
// that the system looks for in the program's folder first would run with
// administrator rights. Each case installs shipped binaries in a folder of
// their own, plants a marker DLL (e2e/marker) there under the names of
// system DLLs, with Wine set to prefer such a planted DLL, as Windows does
// for a DLL that is not one of its known DLLs, runs the program in batch
// mode (through the shipped library or tool and the model of the shadow copy
// service, installed in the prefix's system folders) or the tool, checks that
// they did their work, and fails when a marker wrote its file. The program
// runs quiet (its window starts minimized and never paints) and with its
// window shown: painted with the system's visual style, through a question
// box and the report box.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/text.h"
#include "testing/file_tree.h"
#include "testing/files.h"
#include "testing/paths.h"
#include "testing/processes.h"
#include "testing/programs32.h"
#include "testing/program_driver.h"
#include "testing/service_model.h"
#include "testing/test_drive.h"
#include "win32/handles.h"

namespace {

// Names the program, its snapshot components or the system libraries they
// use load: vssapi (loaded by the tool and the libraries), comctl32 (the
// common controls, which the program loads through its manifest's
// side-by-side assembly), uxtheme and msimg32 (loaded by name when a themed
// window paints: Wine's load trace, WINEDEBUG=+loaddll, shows both after the
// program's start, for the window, a message box and the folder browser),
// dwmapi (the same on Windows), and libraries that system libraries load on
// demand. version.dll is left out: Wine's own user32.dll imports it, so
// Wine takes it from the program's folder before any code of the program
// runs (on Windows user32 does not import it, and it is loaded on demand).
const wchar_t* const kPlantedNames[] = {L"vssapi", L"msimg32", L"comctl32", L"uxtheme", L"dwmapi", L"cryptbase", L"propsys"};

std::wstring PlantedOverrides() {
    std::wstring names;
    for (const wchar_t* name : kPlantedNames) names += (names.empty() ? L"" : L",") + std::wstring(name);
    return names + L"=n,b";
}

struct ShippedFile {
    const char* source;  // Unix path
    const wchar_t* name;
};

// kProgram: a quiet batch run; kWindow: a batch run with its window shown,
// a question and the report answered; kTool: the snapshot tool alone.
enum class Run { kProgram, kWindow, kTool };

struct PlantedCase {
    const char* name;
    std::vector<ShippedFile> files;  // the first one is run
    const char* marker;              // the marker build of the run binary's architecture
    const char* driver;              // library_driver of that architecture
    bool needs32Bit;
    const wchar_t* windowsVersion;   // Wine's per-program setting, or nullptr
    const wchar_t* edition;          // VSSMODEL_EDITION
    Run run;
};

const PlantedCase kCases[] = {
    // What users run on 64-bit Windows: the 32-bit program, the 64-bit tool.
    // The markers are 32-bit, as the program is; the tool's own case below
    // plants 64-bit ones.
    {"program32_tool",
     {{VANTOREL_DIST_WIN32 "/vantorel.exe", L"vantorel.exe"},
      {VANTOREL_DIST_WIN32 "/snaphelp64.exe", L"snaphelp64.exe"},
      {VANTOREL_DIST_WIN32 "/snaphelp642008.exe", L"snaphelp642008.exe"},
      {VANTOREL_DIST_WIN32 "/snaphelp642008r2.exe", L"snaphelp642008r2.exe"}},
     MARKER_WIN32, DRIVER_WIN32, true, nullptr, L"client", Run::kProgram},
    // The 32-bit program on XP: the XP library in its process.
    {"program32_xp_library",
     {{VANTOREL_DIST_WIN32 "/vantorel.exe", L"vantorel-planted-xp.exe"},
      {VANTOREL_DIST_WIN32 "/snaphelpxp.dll", L"snaphelpxp.dll"}},
     MARKER_WIN32, DRIVER_WIN32, true, L"winxp", L"xp", Run::kProgram},
    {"program64_library",
     {{VANTOREL_DIST_WIN64 "/vantorel.exe", L"vantorel.exe"},
      {VANTOREL_DIST_WIN64 "/snaphelpvista.dll", L"snaphelpvista.dll"}},
     MARKER_WIN64, DRIVER_WIN64, false, nullptr, L"client", Run::kProgram},
    // The same two with their windows painted.
    {"program32_window",
     {{VANTOREL_DIST_WIN32 "/vantorel.exe", L"vantorel.exe"},
      {VANTOREL_DIST_WIN32 "/snaphelp64.exe", L"snaphelp64.exe"},
      {VANTOREL_DIST_WIN32 "/snaphelp642008.exe", L"snaphelp642008.exe"},
      {VANTOREL_DIST_WIN32 "/snaphelp642008r2.exe", L"snaphelp642008r2.exe"}},
     MARKER_WIN32, DRIVER_WIN32, true, nullptr, L"client", Run::kWindow},
    {"program64_window",
     {{VANTOREL_DIST_WIN64 "/vantorel.exe", L"vantorel.exe"},
      {VANTOREL_DIST_WIN64 "/snaphelpvista.dll", L"snaphelpvista.dll"}},
     MARKER_WIN64, DRIVER_WIN64, false, nullptr, L"client", Run::kWindow},
    {"tool",
     {{VANTOREL_DIST_WIN64 "/snaphelp642008.exe", L"snaphelp642008.exe"}},
     MARKER_WIN64, DRIVER_WIN64, false, nullptr, L"client", Run::kTool},
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.name; }

bool Copy(const char* from, const std::wstring& to) {
    return CopyFileW(WindowsPathOf(from).c_str(), to.c_str(), FALSE) != FALSE;
}

std::wstring AppDefaultsKey(const std::wstring& exeName) { return L"Software\\Wine\\AppDefaults\\" + exeName; }

bool SetWindowsVersion(const std::wstring& exeName, const std::wstring& version) {
    HKEY raw = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, AppDefaultsKey(exeName).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &raw, nullptr) != ERROR_SUCCESS)
        return false;
    UniqueRegKey key(raw);
    return RegSetValueExW(key.Get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                          static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// What the markers in a folder wrote: "name.dll.loaded: program" lines, the
// names in lower case (the loader may name a module as it was asked for).
std::string MarkersIn(const std::wstring& folder) {
    std::string found;
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((folder + L"*.loaded").c_str(), &entry));
    if (!find) return found;
    do {
        std::string content;
        ReadWholeFile(folder + entry.cFileName, &content);
        std::wstring name = entry.cFileName;
        CharLowerW(name.data());
        found += WideToUtf8(name) + ": " + content;
    } while (FindNextFileW(find.Get(), &entry));
    return found;
}

void RemoveMarkers(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((folder + L"*.loaded").c_str(), &entry));
    if (!find) return;
    do DeleteFileW((folder + entry.cFileName).c_str());
    while (FindNextFileW(find.Get(), &entry));
}

std::string ValueAfter(const std::string& text, const std::string& mark) {
    size_t start = text.find(mark);
    if (start == std::string::npos) return {};
    start += mark.size();
    return text.substr(start, text.find_first_of("\r\n", start) - start);
}

bool HasLineStarting(const std::string& text, const std::string& start) {
    for (const std::string& line : SplitLines(text))
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

class PlantedDllTest : public testing::TestWithParam<PlantedCase> {
protected:
    static void SetUpTestSuite() { modelError_ = InstallServiceModel(VANTOREL_MODEL_WIN64, VANTOREL_MODEL_WIN32); }

    void SetUp() override {
        ASSERT_EQ(modelError_, "");
        // Wine reads the overrides from the environment its first process
        // started with, not from changes a Windows parent makes.
        ASSERT_NE(EnvironmentValue(L"WINEDLLOVERRIDES").find(PlantedOverrides()), std::wstring::npos)
            << "WINEDLLOVERRIDES lacks " << WideToUtf8(PlantedOverrides()) << ": run through ctest";
        ASSERT_TRUE(ResetStandinDrive("bravo")) << "drive T: missing: run through ctest";
        ASSERT_NE(GetFileAttributesW(L"\\\\?\\GLOBALROOT\\"), INVALID_FILE_ATTRIBUTES) << "globalroot is not mapped";
        if (GetParam().needs32Bit) REQUIRE_32BIT_PROGRAMS();

        folder_ = FreshTempFolder(Utf8ToWide(std::string("planted-") + GetParam().name));
        for (const ShippedFile& file : GetParam().files)
            ASSERT_TRUE(Copy(file.source, folder_ + file.name)) << file.source << " (run scripts/build.sh)";
        for (const wchar_t* name : kPlantedNames)
            ASSERT_TRUE(Copy(GetParam().marker, folder_ + name + L".dll")) << GetParam().marker;
        ASSERT_TRUE(Copy(GetParam().driver, folder_ + L"library_driver.exe")) << GetParam().driver;
        if (GetParam().windowsVersion) {
            ASSERT_TRUE(SetWindowsVersion(GetParam().files[0].name, GetParam().windowsVersion));
        }

        log_ = FreshTempFolder(L"planted-log") + L"vssmodel.log";
        SetEnvironmentVariableW(L"VSSMODEL_LOG", log_.c_str());
        SetEnvironmentVariableW(L"VSSMODEL_EDITION", GetParam().edition);
    }

    void TearDown() override {
        SetEnvironmentVariableW(L"VSSMODEL_LOG", nullptr);
        SetEnvironmentVariableW(L"VSSMODEL_EDITION", nullptr);
        if (GetParam().windowsVersion)
            RegDeleteKeyW(HKEY_CURRENT_USER, AppDefaultsKey(GetParam().files[0].name).c_str());
        RemoveFolderContent(L"\\\\?\\GLOBALROOT\\Device\\");
    }

    std::string ModelLog() const {
        std::string text;
        ReadWholeFile(log_, &text);
        return text;
    }

    static std::string modelError_;
    std::wstring folder_, log_;
};

std::string PlantedDllTest::modelError_;

TEST_P(PlantedDllTest, NoPlantedDllRunsWhileTheShippedBinariesDoTheirWork) {
    // The planted files are live: a program that asks for them by bare name,
    // from this folder, gets every one of them.
    for (const wchar_t* name : kPlantedNames) {
        ChildResult asked = RunChild(folder_ + L"library_driver.exe", std::wstring(name) + L".dll T: 1");
        ASSERT_TRUE(asked.started);
        EXPECT_NE(MarkersIn(folder_).find(WideToUtf8(name) + ".dll.loaded"), std::string::npos)
            << "a planted " << WideToUtf8(name) << ".dll is not loaded even by bare name:\n" << asked.output;
    }
    RemoveMarkers(folder_);

    const std::wstring run = folder_ + GetParam().files[0].name;
    if (GetParam().run != Run::kTool) {
        const std::wstring target = FreshTempFolder(L"planted-target") + L"out";
        const bool window = GetParam().run == Run::kWindow;
        if (window) {
            // An older a.txt in the target: the window asks before replacing it.
            ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
            ASSERT_TRUE(WriteWholeFile(target + L"\\a.txt", "older"));
        }
        RunningProgram program(run, L"\"T:\\data\\*.*\" \"" + target + L"\" /s" + (window ? L"" : L" /q"));
        ASSERT_TRUE(program.Started());
        if (window) {
            ProgramBox question = program.WaitForBox(90000);
            ASSERT_NE(question.hwnd, nullptr) << "no question about the older a.txt\n" << ModelLog();
            EXPECT_EQ(question.Caption(), L"Confirmation") << WideToUtf8(question.Text());
            question.Press(Answer::Yes);
            ASSERT_TRUE(WaitUntil(
                [&] {
                    const std::vector<ProgramBox> boxes = program.Boxes();
                    return boxes.empty() || boxes[0].hwnd != question.hwnd;
                },
                10000));
            ProgramBox report = program.WaitForBox(90000);
            ASSERT_NE(report.hwnd, nullptr) << "no report\n" << ModelLog();
            EXPECT_EQ(report.Caption(), L"Information") << WideToUtf8(report.Text());
            report.Press(Answer::Ok);  // closes the program
        }
        EXPECT_TRUE(program.Exited(90000)) << "the run did not end";
        EXPECT_EQ(program.ExitCode(), 0u) << ModelLog();
        std::string a, b;
        EXPECT_TRUE(ReadWholeFile(target + L"\\a.txt", &a) && a == "alpha") << "not copied: a.txt\n" << ModelLog();
        EXPECT_TRUE(ReadWholeFile(target + L"\\sub\\b.txt", &b) && b == "bravo") << "not copied: sub\\b.txt";
    } else {
        // From inside the folder, so the current folder holds them too.
        wchar_t previous[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, previous);
        SetCurrentDirectoryW(folder_.c_str());
        ChildResult created = RunChild(run, L"-p T:");
        const std::string id = ValueAfter(created.output, "* SNAPSHOT ID = ");
        EXPECT_EQ(created.exitCode, 0u) << created.output << ModelLog();
        EXPECT_EQ(id.size(), 38u) << created.output;
        if (!id.empty()) {
            ChildResult deleted = RunChild(run, L"-ds=" + Utf8ToWide(id));
            EXPECT_EQ(deleted.exitCode, 0u) << deleted.output << ModelLog();
        }
        SetCurrentDirectoryW(previous);
    }
    // The model of the service made the copy and released it.
    const std::string log = ModelLog();
    EXPECT_TRUE(HasLineStarting(log, "create ")) << log;
    EXPECT_TRUE(HasLineStarting(log, "delete ")) << log;
    EXPECT_EQ(MarkersIn(folder_), "") << "planted DLLs ran";
}

INSTANTIATE_TEST_SUITE_P(Installs, PlantedDllTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

}  // namespace
