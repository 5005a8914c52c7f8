// The nightly task's pieces without a window: the command line it runs, as
// the program reads it back; the task's definition; its checks.
#include <gtest/gtest.h>
#include <windows.h>
#include <msxml2.h>

#include <functional>

#include "shell/command_line.h"
#include "shell/nightly_run.h"
#include "shell/nightly_task.h"
#include "shell/read_batch_request.h"
#include "shell/task_xml.h"
#include "testing/files.h"
#include "testing/paths.h"

namespace {

// Each wide character is cut down to one char, so the result only matches for the plain ASCII text
// these tests use; it lets gtest compare and print the values as narrow strings.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// A run with the four paths filled in and every other field left at its default; the log path has
// a blank in it, and cases below change one field at a time from here.
NightlyRun SomeRun() {
    NightlyRun run;
    run.sourceFolder = L"D:\\Data";
    run.mask = L"*.*";
    run.targetFolder = L"\\\\backup\\share\\Data";
    run.logPath = L"C:\\ProgramData\\Vantorel\\Logs\\Nightly copy.log";
    return run;
}

// The command line the task runs, read back as the program reads its own.
TEST(NightlyCommandLine, TheProgramReadsBackWhatTheDialogAskedFor) {
    // Each case pairs a label, shown through SCOPED_TRACE when an expectation fails, with a run
    // whose command line must survive the round trip.
    struct Case {
        const char* what;
        NightlyRun run;
    };
    std::vector<Case> cases;
    cases.push_back({"mirror, verify, a log with a blank", SomeRun()});
    {
        NightlyRun run = SomeRun();
        // Blanks force quoting, and a trailing backslash in front of a closing quote is where
        // command-line splitting most easily goes wrong.
        run.sourceFolder = L"C:\\Users\\Ann Lee\\My Files\\";  // blanks, trailing backslash
        run.mask = L"*.docx";
        run.targetFolder = L"E:\\Back up\\";  // a trailing backslash inside quotes stays a backslash
        run.mirror = false;
        run.update = true;
        run.verify = false;
        run.permissions = true;
        run.parseJunctions = run.ignoreErrors = run.overwrite = run.overwriteReadOnly = true;
        run.logPath.clear();
        cases.push_back({"update, every box, no log", run});
    }
    {
        NightlyRun run = SomeRun();
        run.sourceFolder = L"D:\\";
        // An empty mask stands for the whole folder and is expected to read back as "*.*".
        run.mask.clear();  // the whole folder
        // Zero keep days together with subfolders off checks that both values get onto the line
        // and come back, not only the non-default ones.
        run.mirrorKeepDays = 0;
        run.subfolders = false;
        cases.push_back({"a drive's root, removed files deleted at once", run});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NightlyRun& run = c.run;
        // The line is built from the program path and the run's parameters, then split the way the
        // program splits its own line; element 0 must be the unquoted program path again.
        const std::wstring line = CommandLineText(L"C:\\Program Files\\Vantorel\\vantorel.exe", NightlyParameters(run));
        const std::vector<std::wstring> parameters = SplitCommandLine(line);
        ASSERT_FALSE(parameters.empty());
        EXPECT_EQ(Narrow(parameters[0]), "C:\\Program Files\\Vantorel\\vantorel.exe");
        // The split parameters go through the same reader the program uses for a batch request; a
        // refusal carries its reason, which is printed with the whole line when it fails.
        const BatchRequest request = ReadBatchRequest(parameters);
        ASSERT_FALSE(request.refusal) << Narrow(*request.refusal) << "\n" << Narrow(line);
        // The request's source folder always ends in a backslash: "D:\Data" is expected as
        // "D:\Data\", while "D:\" and a path that already ends in one stay as they are.
        std::wstring folder = run.sourceFolder;
        if (folder.back() != L'\\') folder += L'\\';
        EXPECT_EQ(Narrow(request.sourceFolder), Narrow(folder));
        EXPECT_EQ(Narrow(request.options.mask), Narrow(run.mask.empty() ? L"*.*" : run.mask));
        EXPECT_EQ(Narrow(request.targetFolder), Narrow(run.targetFolder));
        const CopyOptions& o = request.options;
        EXPECT_EQ(o.subfolders, run.subfolders);
        EXPECT_EQ(o.parseJunctions, run.parseJunctions);
        EXPECT_EQ(o.ignoreErrors, run.ignoreErrors);
        EXPECT_EQ(o.overwrite, run.overwrite);
        EXPECT_EQ(o.overwriteReadOnly, run.overwriteReadOnly);
        EXPECT_EQ(o.mirror, run.mirror);
        // Keep days are only compared when mirroring is on, so whatever the reader leaves there
        // for a non-mirror run is not checked.
        if (run.mirror) EXPECT_EQ(o.mirrorKeepDays, run.mirrorKeepDays);
        // Mirroring implies updating: in the second case update is on and mirror off, so Updates()
        // must be true, and a mirror run must report true even when update is off.
        EXPECT_EQ(o.Updates(), run.update || run.mirror);
        EXPECT_EQ(o.verify, run.verify);
        EXPECT_EQ(o.permissions, run.permissions);
        // Every nightly line must ask for quiet mode, whatever the run's boxes say.
        EXPECT_TRUE(request.quiet) << "nobody answers a box at night";
        if (run.logPath.empty())
            EXPECT_FALSE(request.logPath);
        else
            EXPECT_EQ(Narrow(request.logPath.value_or(L"")), Narrow(run.logPath));
    }
}

// Checks the task definition by searching its text for exact elements, so spacing and element
// order inside each checked fragment matter.
TEST(TaskDefinition, RunsTheCommandAsTheSystemAtItsTimeOnItsDays) {
    NightlyTask task;
    task.name = L"Nightly copy";
    task.start = {2, 30};
    task.timeLimitHours = 8;
    // The ampersand and angle brackets in the program path must come out as entities in every
    // element that repeats the path.
    task.program = L"C:\\Program Files\\R&D <Tools>\\vantorel.exe";
    task.arguments = L"D:\\Data\\*.* \"E:\\Back up\" /s /m:30 /v /q";
    task.firstDay = L"2026-12-14";

    const std::wstring daily = TaskXml(task);
    // The boundary joins firstDay with the start time padded to two digits and zero seconds: {2,
    // 30} becomes T02:30:00.
    EXPECT_TRUE(Has(daily, L"<StartBoundary>2026-12-14T02:30:00</StartBoundary>"));
    EXPECT_TRUE(Has(daily, L"<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>"));
    EXPECT_FALSE(Has(daily, L"ScheduleByWeek"));
    // S-1-5-18 is the well-known SID of the LocalSystem account, so the task runs without a
    // signed-in user.
    EXPECT_TRUE(Has(daily, L"<UserId>S-1-5-18</UserId>"));
    EXPECT_TRUE(Has(daily, L"<RunLevel>HighestAvailable</RunLevel>"));
    EXPECT_TRUE(Has(daily, L"<StartWhenAvailable>true</StartWhenAvailable>"));
    EXPECT_TRUE(Has(daily, L"<MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>"));
    // An eight-hour limit is written as the ISO 8601 duration PT8H.
    EXPECT_TRUE(Has(daily, L"<ExecutionTimeLimit>PT8H</ExecutionTimeLimit>"));
    EXPECT_TRUE(Has(daily, L"<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>"));
    // The path and the arguments as written, escaped for XML.
    EXPECT_TRUE(Has(daily, L"<Command>C:\\Program Files\\R&amp;D &lt;Tools&gt;\\vantorel.exe</Command>"));
    EXPECT_TRUE(Has(daily, L"<Arguments>D:\\Data\\*.* &quot;E:\\Back up&quot; /s /m:30 /v /q</Arguments>"));
    // The working directory is expected to be the program path up to its last backslash, escaped
    // the same way.
    EXPECT_TRUE(Has(daily, L"<WorkingDirectory>C:\\Program Files\\R&amp;D &lt;Tools&gt;</WorkingDirectory>"));
    // No raw "R&D" may remain anywhere in the text, which covers Command and WorkingDirectory
    // together.
    EXPECT_FALSE(Has(daily, L"R&D")) << "an unescaped & makes the definition unreadable";

    task.everyDay = false;
    // weekdays is a bit set; the days come out in week order, each as an empty element, and the
    // daily schedule is left out.
    task.weekdays = kMonday | kWednesday | kSaturday;
    const std::wstring weekly = TaskXml(task);
    EXPECT_TRUE(Has(weekly, L"<ScheduleByWeek><DaysOfWeek><Monday /><Wednesday /><Saturday /></DaysOfWeek>"
                            L"<WeeksInterval>1</WeeksInterval></ScheduleByWeek>"));
    EXPECT_FALSE(Has(weekly, L"ScheduleByDay"));
}

// The definition is well-formed XML: the system's own parser reads it, and
// the command and its arguments come back as they were, entities and all.
std::wstring ElementText(IXMLDOMDocument* document, const wchar_t* name) {
    IXMLDOMNodeList* list = nullptr;
    BSTR tag = SysAllocString(name);
    HRESULT hr = document->getElementsByTagName(tag, &list);
    SysFreeString(tag);
    if (FAILED(hr) || !list) return L"<none>";
    IXMLDOMNode* node = nullptr;
    long count = 0;
    list->get_length(&count);
    std::wstring text = L"<none>";
    if (count == 1 && SUCCEEDED(list->get_item(0, &node)) && node) {
        BSTR value = nullptr;
        // get_text returns the element's text with entities already resolved, which is what lets
        // it be compared with the raw program and arguments.
        if (SUCCEEDED(node->get_text(&value))) text = std::wstring(value, SysStringLen(value));
        SysFreeString(value);
        node->Release();
    }
    list->Release();
    return text;
}

TEST(TaskDefinition, TheSystemsXmlParserReadsItBack) {
    NightlyTask task;
    task.name = L"x";
    task.program = L"C:\\A&B <c>\\vantorel.exe";
    task.arguments = L"\"C:\\x 'y'\\*.*\" D:\\t /q";
    task.firstDay = L"2026-01-02";
    task.start = {23, 5};
    // COM must be initialised on this thread before the parser object can be created; it is
    // released again at the end of the test.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    CLSID parser{};
    ASSERT_TRUE(SUCCEEDED(CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &parser)));
    IXMLDOMDocument* document = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(parser, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                           reinterpret_cast<void**>(&document))));
    // The declaration says UTF-16: the text is given as such, never as bytes.
    BSTR xml = SysAllocString(TaskXml(task).c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_TRUE(SUCCEEDED(document->loadXML(xml, &loaded)));
    SysFreeString(xml);
    // loadXML can report a parse failure only through this flag while its HRESULT still counts as
    // success, so this check is the one that catches malformed XML.
    EXPECT_EQ(loaded, VARIANT_TRUE);
    EXPECT_EQ(Narrow(ElementText(document, L"Command")), Narrow(task.program));
    EXPECT_EQ(Narrow(ElementText(document, L"Arguments")), Narrow(task.arguments));
    // The minute is padded: {23, 5} becomes 23:05:00.
    EXPECT_EQ(Narrow(ElementText(document, L"StartBoundary")), "2026-01-02T23:05:00");
    EXPECT_EQ(Narrow(ElementText(document, L"UserId")), "S-1-5-18");
    document->Release();
    CoUninitialize();
}

// Accepted times have a one- or two-digit hour from 0 to 23, a colon and exactly two minute digits
// from 00 to 59; surrounding blanks are allowed, any other text is not. An hour of -1 marks a
// rejected case, and its minute is then ignored.
TEST(TaskSettings, TimesThatExistAndOnesThatDoNot) {
    struct Case {
        const wchar_t* text;
        int hour, minute;  // -1: no such time
    };
    const Case cases[] = {
        {L"02:00", 2, 0},  {L"2:05", 2, 5},   {L" 23:59 ", 23, 59}, {L"0:00", 0, 0},
        {L"24:00", -1, 0}, {L"12:60", -1, 0}, {L"25:00", -1, 0},    {L"2", -1, 0},
        {L"2:5", -1, 0},   {L"ab:cd", -1, 0}, {L"", -1, 0},         {L"-1:30", -1, 0},
        {L"2:30 pm", -1, 0}, {L"123:00", -1, 0},
    };
    for (const Case& c : cases) {
        const std::optional<TimeOfDay> time = ParseTimeOfDay(c.text);
        if (c.hour < 0) {
            EXPECT_FALSE(time) << Narrow(c.text);
        } else {
            ASSERT_TRUE(time) << Narrow(c.text);
            EXPECT_EQ(time->hour, c.hour);
            EXPECT_EQ(time->minute, c.minute);
        }
    }
    // Output always pads both parts to two digits, even though input accepts a one-digit hour.
    EXPECT_EQ(Narrow(TimeOfDayText({7, 5})), "07:05");
}

TEST(TaskSettings, NameDaysAndTimeLimitAreChecked) {
    NightlyTask good;
    good.name = L"Nightly copy";
    // A task with only a name set must pass, so every default left in place has to be acceptable.
    EXPECT_FALSE(TaskSettingsProblem(good));
    struct Case {
        const char* what;
        std::function<void(NightlyTask&)> change;
        const wchar_t* says;
    };
    // Each case breaks one field of the good task and expects a message containing its fragment; a
    // name of blanks counts as no name.
    const Case cases[] = {
        {"no name", [](NightlyTask& t) { t.name = L"  "; }, L"Give the task a name"},
        {"a backslash", [](NightlyTask& t) { t.name = L"a\\b"; }, L"cannot hold"},
        {"a trailing dot", [](NightlyTask& t) { t.name = L"copy."; }, L"cannot hold"},
        {"no weekday", [](NightlyTask& t) { t.everyDay = false; t.weekdays = 0; }, L"Choose the days"},
        {"no time limit", [](NightlyTask& t) { t.timeLimitHours = 0; }, L"time limit"},
        {"too long a limit", [](NightlyTask& t) { t.timeLimitHours = kMostTimeLimitHours + 1; }, L"time limit"},
    };
    for (const Case& c : cases) {
        NightlyTask task = good;
        c.change(task);
        const std::optional<std::wstring> problem = TaskSettingsProblem(task);
        ASSERT_TRUE(problem) << c.what;
        EXPECT_TRUE(Has(*problem, c.says)) << c.what << ": " << Narrow(*problem);
    }
    NightlyTask weekly = good;
    weekly.everyDay = false;
    weekly.weekdays = kFriday;
    // One chosen weekday is enough for a weekly task.
    EXPECT_FALSE(TaskSettingsProblem(weekly));
}

TEST(TaskSettings, TheSchtasksCommandForOldSystems) {
    NightlyTask task;
    task.name = L"Nightly copy";
    task.start = {2, 0};
    task.program = L"C:\\Tools\\vantorel.exe";
    task.arguments = L"D:\\Data\\*.* \"E:\\Back up\" /s /q";
    // The task name gets a fixed prefix, the time gains seconds, and the /tr value is wrapped in
    // quotes with each inner quote written as \" and the program path quoted.
    EXPECT_EQ(Narrow(SchtasksCommand(task)),
              "schtasks /create /tn \"Vantorel Nightly copy\" /sc daily /st 02:00:00 /ru SYSTEM "
              "/tr \"\\\"C:\\Tools\\vantorel.exe\\\" D:\\Data\\*.* \\\"E:\\Back up\\\" /s /q\"");
    task.everyDay = false;
    task.weekdays = kMonday | kFriday;
    // Weekly days are given as three-letter names joined by commas.
    EXPECT_TRUE(Has(SchtasksCommand(task), L"/sc weekly /d MON,FRI /st 02:00:00"));
}

TEST(NightlyRunCheck, WhatTheCopyWouldRefuseIsSaidBeforeAnyTaskExists) {
    // Names are appended straight to the returned path, so it has to end in a separator.
    const std::wstring folder = FreshTempFolder(L"nightly-check");
    ASSERT_TRUE(WriteWholeFile(folder + L"a-file", "x"));
    NightlyRun good = SomeRun();
    good.sourceFolder = folder;
    good.targetFolder = L"E:\\Backup";
    EXPECT_FALSE(NightlyRunProblem(good));
    struct Case {
        const char* what;
        std::function<void(NightlyRun&)> change;
        const wchar_t* says;
    };
    // An empty fragment matches any message, so those cases only require that some problem is
    // reported.
    const Case cases[] = {
        {"no source", [](NightlyRun& r) { r.sourceFolder.clear(); }, L""},
        {"a source on a share", [](NightlyRun& r) { r.sourceFolder = L"\\\\server\\share\\data"; },
         L"Only folders on local drives"},
        {"a source that is not there", [&](NightlyRun& r) { r.sourceFolder = folder + L"missing"; }, L"not found"},
        {"a source that is a file", [&](NightlyRun& r) { r.sourceFolder = folder + L"a-file"; }, L"not found"},
        {"no target", [](NightlyRun& r) { r.targetFolder.clear(); }, L""},
        {"a relative target", [](NightlyRun& r) { r.targetFolder = L"backup"; }, L"full path"},
        {"a target that is a file", [&](NightlyRun& r) { r.targetFolder = folder + L"a-file"; }, L"a file has"},
        {"a relative log", [](NightlyRun& r) { r.logPath = L"night.log"; }, L"log file as a full path"},
        {"a mask with a folder in it", [](NightlyRun& r) { r.mask = L"sub\\*.txt"; }, L"names files, not folders"},
    };
    for (const Case& c : cases) {
        NightlyRun run = good;
        c.change(run);
        const std::optional<std::wstring> problem = NightlyRunProblem(run);
        ASSERT_TRUE(problem) << c.what;
        EXPECT_TRUE(Has(*problem, c.says)) << c.what << ": " << Narrow(*problem);
    }
}

}  // namespace
