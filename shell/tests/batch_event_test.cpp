// The event each batch run writes to the Application log as it ends, seen
// through the window's seams: Wine's event log keeps nothing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/abort.h"
#include "common/text.h"
#include "shell/main_window.h"
#include "testing/files.h"
#include "testing/paths.h"

namespace {

bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// The log's lines that contain `part`.
size_t LinesWith(const std::vector<std::string>& lines, const std::string& part) {
    size_t count = 0;
    for (const std::string& line : lines) count += line.find(part) != std::string::npos;
    return count;
}

// A window whose boxes are answered at once, whose copy job only counts, and
// whose events and registrations are recorded; the registration and the
// writing give the error each test sets.
class BatchEventTest : public testing::Test {
protected:
    void SetUp() override {
        boxes.clear();
        events.clear();
        copies = registrations = 0;
        form = std::make_unique<MainWindow>(MainWindowArgs{false});
        form->ShowBox = [this](const MessageBoxArgs& args) {
            boxes.push_back(args);
            return args.defaultButton.value_or(Answer::Ok);
        };
        form->copyAction.onExecute = [this] {
            ++copies;
            if (copyThrows) throw EAbort();
        };
        form->RegisterAsEventSource = [this] {
            ++registrations;
            return registrationError;
        };
        form->WriteEvent = [this](const EventEntry& event) {
            events.push_back(event);
            if (writeThrows) throw std::runtime_error("ERROR event log");
            return writeError;
        };
        folder = FreshTempFolder(L"batch-event");
        logPath = folder + L"run.log";
    }
    void Run(std::vector<std::wstring> arguments) {
        arguments.insert(arguments.begin(), L"vantorel.exe");
        form->RunBatchModeFrom(arguments);
    }

    std::unique_ptr<MainWindow> form;
    std::vector<MessageBoxArgs> boxes;
    std::vector<EventEntry> events;
    int copies = 0;
    int registrations = 0;
    bool copyThrows = false;
    bool writeThrows = false;
    DWORD registrationError = 0;
    DWORD writeError = 0;
    std::wstring folder, logPath;
};

TEST_F(BatchEventTest, ARunThatCopiedWritesInformation1000NamingItsRun) {
    Run({L"S:\\data\\*.*", L"T:\\out", L"/s", L"/l", logPath});
    ASSERT_EQ(copies, 1);
    EXPECT_EQ(form->ExitCode(), 0);
    EXPECT_EQ(registrations, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EVENTLOG_INFORMATION_TYPE);
    EXPECT_EQ(events[0].id, 1000u);
    ASSERT_EQ(events[0].strings.size(), 4u);
    EXPECT_EQ(events[0].strings[0], L"S:\\data\\*.*");
    EXPECT_EQ(events[0].strings[1], L"T:\\out");
    EXPECT_EQ(events[0].strings[2].rfind(L"Copied 0 files, 0 dirs, ", 0), 0u) << WideToUtf8(events[0].strings[2]);
    EXPECT_EQ(events[0].strings[3], logPath);
    // Nothing failed: the log notes nothing of the event log.
    const std::vector<std::string> lines = ReadLines(logPath);
    EXPECT_EQ(LinesWith(lines, "event log"), 0u);
    EXPECT_EQ(LinesWith(lines, "Exit code 0"), 1u);
}

// A run that cannot start is written too, naming why, before the program ends.
TEST_F(BatchEventTest, ACommandLineThatCannotBeUsedWritesError1004) {
    struct Case {
        std::vector<std::wstring> arguments;
        const wchar_t* said;
    } const cases[] = {
        {{L"/s"}, L"no source folder."},
        {{L"S:\\data\\*.*", L"T:\\out", L"/t:0"}, L"/t \"0\""},
        {{L"S:\\data\\*.*", L"T:\\out", L"/l", L"Q:\\no such folder\\run.log"}, L"Cannot write the log file"},
    };
    for (const Case& c : cases) {
        SetUp();  // the last case closed its window
        SCOPED_TRACE(WideToUtf8(c.said));
        Run(c.arguments);
        EXPECT_EQ(copies, 0);
        EXPECT_EQ(form->ExitCode(), 4);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, EVENTLOG_ERROR_TYPE);
        EXPECT_EQ(events[0].id, 1004u);
        ASSERT_EQ(events[0].strings.size(), 4u);
        EXPECT_TRUE(Has(events[0].strings[2], c.said)) << WideToUtf8(events[0].strings[2]);
    }
    EXPECT_EQ(events[0].strings[3], L"Q:\\no such folder\\run.log");
}

// Registering and writing may fail (no rights, no event log service): each
// is noted in the log once, and the run goes on and ends as it would.
TEST_F(BatchEventTest, AFailedRegistrationOrEventIsNotedOnceAndTheRunGoesOn) {
    registrationError = ERROR_ACCESS_DENIED;
    writeError = RPC_S_SERVER_UNAVAILABLE;
    Run({L"S:\\data\\*.*", L"T:\\out", L"/q", L"/l", logPath});
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(form->ExitCode(), 0);
    EXPECT_EQ(events.size(), 1u) << "the event is written also when the registration failed";
    const std::vector<std::string> lines = ReadLines(logPath);
    EXPECT_EQ(LinesWith(lines, "Cannot register Vantorel as a source of the Application event log"), 1u);
    EXPECT_EQ(LinesWith(lines, "Cannot write event 1000 to the Application event log."), 1u);
    EXPECT_EQ(LinesWith(lines, "Error code: " + std::to_string(ERROR_ACCESS_DENIED)), 1u);
    EXPECT_EQ(LinesWith(lines, "Exit code 0"), 1u) << "the run's end is logged after the notes";
    EXPECT_TRUE(boxes.empty());
}

// An end by an exception is written on its way out; an event log that throws
// changes nothing of how the run ends.
TEST_F(BatchEventTest, EveryEndIsWrittenAndAThrowingEventLogIsContained) {
    copyThrows = true;
    EXPECT_THROW(Run({L"S:\\data\\*.*", L"T:\\out"}), EAbort);
    EXPECT_EQ(events.size(), 1u);

    copyThrows = false;
    writeThrows = true;
    Run({L"S:\\data\\*.*", L"T:\\out", L"/l", logPath});
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(form->ExitCode(), 0);
    EXPECT_FALSE(form->batchMode);
    EXPECT_EQ(LinesWith(ReadLines(logPath), "Exit code 0"), 1u);
}

}  // namespace
