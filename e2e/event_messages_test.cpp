// The message table of the shipped programs: Event Viewer reads the text of
// each event a batch run writes from the program's file, and shows only a
// complaint for an ID the table lacks. Every exit code's event, as the
// program makes it, has a text there that carries all its strings; and a
// batch run, elevated, registers the program that ran as the source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "shell/command_line.h"
#include "shell/read_batch_request.h"
#include "shell/run_event.h"
#include "testing/paths.h"
#include "testing/program_driver.h"
#include "testing/programs32.h"
#include "win32/handles.h"

namespace {

// The text of message `id` of the module with `strings` inserted, as Event
// Viewer makes it; empty when the table has no such message.
std::wstring MessageText(HMODULE module, DWORD id, const std::vector<std::wstring>& strings) {
    std::vector<DWORD_PTR> arguments;
    for (const std::wstring& text : strings) arguments.push_back(reinterpret_cast<DWORD_PTR>(text.c_str()));
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER, module, id,
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&buffer), 0,
        reinterpret_cast<va_list*>(arguments.data()));
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    return text;
}

class EventMessagesTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // As data: nothing of the program runs, as when Event Viewer reads it.
        module.Reset(LoadLibraryExW(WindowsPathOf(std::string(GetParam())).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(module) << GetParam() << ": " << GetLastError();
    }
    bool Is32Bit() const { return std::string(GetParam()).find("/win32/") != std::string::npos; }
    UniqueModule module;
};

// What the source's key names, as Event Viewer reads it.
struct SourceKey {
    std::wstring messageFile;
    DWORD types = 0;
};
SourceKey ReadSourceKey() {
    SourceKey key;
    UniqueRegKey opened;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Vantorel", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, opened.Receive()) != ERROR_SUCCESS)
        return key;
    wchar_t text[MAX_PATH] = {};
    DWORD bytes = sizeof text - sizeof(wchar_t);
    RegQueryValueExW(opened.Get(), L"EventMessageFile", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
    key.messageFile = text;
    bytes = sizeof key.types;
    RegQueryValueExW(opened.Get(), L"TypesSupported", nullptr, nullptr, reinterpret_cast<BYTE*>(&key.types), &bytes);
    return key;
}

TEST_P(EventMessagesTest, EveryExitCodesEventHasItsTextWithAllStrings) {
    const BatchRequest request = ReadBatchRequest(SplitCommandLine(L"vantorel S:\\data\\*.* T:\\out /s /l C:\\logs\\night.log"));
    CopyOutcome job;
    job.counters = {3, 1, 4096};
    for (int code = 0; code <= static_cast<int>(JobExit::kHeldByGuard); ++code) {
        const JobExit exit = static_cast<JobExit>(code);
        const EventEntry event = BatchRunEvent(request, exit, exit == JobExit::kCommandLine ? nullptr : &job,
                                               exit == JobExit::kCommandLine ? L"Cannot use /t \"0\"." : L"");
        SCOPED_TRACE(testing::Message() << "exit code " << code << ", event " << event.id);
        EXPECT_EQ(event.id, 1000u + code);
        const std::wstring text = MessageText(module.Get(), event.id, event.strings);
        ASSERT_FALSE(text.empty()) << "no text for event " << event.id << ": " << GetLastError();
        EXPECT_EQ(text.rfind(L"Vantorel", 0), 0u) << WideToUtf8(text);
        for (const std::wstring& inserted : event.strings)
            EXPECT_NE(text.find(inserted), std::wstring::npos) << WideToUtf8(inserted) << " not in: " << WideToUtf8(text);
        EXPECT_EQ(text.find(L'%'), std::wstring::npos) << "an insertion left: " << WideToUtf8(text);
        EXPECT_NE(text.back(), L'\n') << "the text ends with an empty line";
    }
    // No text beyond the exit codes, where a later code would need one added.
    EXPECT_TRUE(MessageText(module.Get(), 1007, {L"a", L"b", L"c", L"d"}).empty());
}

// Wine runs the program elevated, as its manifest asks: a run that cannot
// even start registers it, and the key follows the program that ran last.
TEST_P(EventMessagesTest, ABatchRunRegistersTheProgramAsTheSource) {
    if (Is32Bit()) REQUIRE_32BIT_PROGRAMS();
    const std::wstring program = WindowsPathOf(std::string(GetParam()));
    // Started as a program with windows, not with its output read: a process
    // it starts (Wine's desktop) would hold the output open after it ended.
    RunningProgram run(program, L"/t:0 /q");
    ASSERT_TRUE(run.Started()) << GetParam();
    ASSERT_TRUE(run.Exited(60000)) << "a run that cannot start ends at once";
    EXPECT_EQ(run.ExitCode(), 4u);
    const SourceKey key = ReadSourceKey();
    EXPECT_EQ(FoldedName(key.messageFile), FoldedName(program)) << WideToUtf8(key.messageFile);
    EXPECT_EQ(key.types, 7u);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EventMessagesTest,
                         testing::Values(VANTOREL_DIST_WIN32 "/vantorel.exe", VANTOREL_DIST_WIN64 "/vantorel.exe"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "program32" : "program64");
                         });

}  // namespace
