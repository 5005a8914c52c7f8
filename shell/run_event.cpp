#include "shell/run_event.h"

#include <vector>

#include "copy/job_report.h"

namespace {

// What the report of the job says, a line each; without a job, why none ran.
std::wstring ReportOf(const BatchRequest& request, const CopyOutcome* job, const std::wstring& refusal) {
    if (!job) return refusal.empty() ? L"Nothing was copied." : refusal;
    std::wstring text = CopyReportText(job->counters);
    std::vector<std::wstring> lines = ReportLines(request.options, *job);
    if (job->guardHeld && !job->guardText.empty()) lines.push_back(job->guardText);
    for (const std::wstring& line : lines) text += L"\r\n" + line;
    return text;
}

// The report's texts break lines with a bare "\r", as its box does; the
// event's viewers take "\r\n".
std::wstring WithLineBreaks(const std::wstring& text) {
    std::wstring lines;
    for (size_t i = 0; i < text.size(); ++i) {
        lines += text[i];
        if (text[i] == L'\r' && (i + 1 == text.size() || text[i + 1] != L'\n')) lines += L'\n';
    }
    return lines;
}

// An empty name would leave a gap in the message.
std::wstring OrNone(const std::wstring& text) { return text.empty() ? L"none" : text; }

}  // namespace

WORD RunEventType(JobExit exit) {
    switch (exit) {
        case JobExit::kCopied: return EVENTLOG_INFORMATION_TYPE;
        case JobExit::kSomeNotCopied: return EVENTLOG_WARNING_TYPE;
        default: return EVENTLOG_ERROR_TYPE;
    }
}

EventEntry BatchRunEvent(const BatchRequest& request, JobExit exit, const CopyOutcome* job,
                         const std::wstring& refusal) {
    EventEntry event;
    event.type = RunEventType(exit);
    event.id = kRunEventBase + static_cast<unsigned long>(exit);
    const std::wstring source = request.sourceFolder.empty() ? std::wstring() : request.sourceFolder + request.options.mask;
    event.strings = {OrNone(source), OrNone(request.targetFolder), WithLineBreaks(ReportOf(request, job, refusal)),
                     OrNone(request.logPath.value_or(L""))};
    return event;
}
