#pragma once
// The event a batch run writes to the Application event log when it ends:
// its level and ID follow from the exit code, its strings name the run.
#include <string>

#include "copy/copy_outcome.h"
#include "shell/batch_request.h"
#include "win32/event_log.h"

// The name the events are written under, and the program registers as.
constexpr wchar_t kEventSource[] = L"Vantorel";

// Event ID = kRunEventBase + exit code (1000 to 1006). Fixed: monitoring
// tools match them, and resources/vantorel_events.mc holds their texts.
constexpr unsigned long kRunEventBase = 1000;

// Information for a run that copied everything, a warning for one that
// copied some, an error for every other end.
WORD RunEventType(JobExit exit);

// The event of a batch run that ended with `exit`. `job` is what its copy job
// did; null when no job ran (a command line that cannot be used). `refusal`
// is what the run said instead of copying, when it did. The strings, in the
// order the messages insert them: the source as written (folder and mask),
// the target folder, the report's counts and lines (or, without a job, why
// nothing ran), and the log file ("none" without /l).
EventEntry BatchRunEvent(const BatchRequest& request, JobExit exit, const CopyOutcome* job,
                         const std::wstring& refusal);
