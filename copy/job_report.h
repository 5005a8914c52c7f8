#pragma once
// What a copy job's report says: the copy count, and the lines beside it,
// each on a line of its own in the box and one after another in the log.
#include <string>
#include <vector>

#include "copy/copy_options.h"
#include "copy/copy_outcome.h"
#include "copy/tree_plan.h"

// What the status line says after no shadow copy of the drive ("C:") could be made.
std::wstring NoSnapshotText(const std::wstring& drive);

// "To copy: 1234 files, 4.5000 GB": what the run decided it copies, at the
// start of the copy in its log.
std::wstring ToCopyText(const CopyTotals& totals);

// "Average speed: 12 MB/s, 340 files/s (35.2 s of copying)."; empty when
// nothing was copied.
std::wstring AverageSpeedText(const CopyCounters& counters, double seconds);

// "Copied %d files, %d dirs, %s."
std::wstring CopyReportText(const CopyCounters& counters);

// "Excluded: N files." when the job left files out; empty when it left none.
std::wstring ExcludedText(const CopyOutcome& outcome);

// "Removed: N files, M folders.": what a mirror run moved out of the target.
std::wstring RemovedText(const CopyOutcome& outcome);

// What the report says of permissions (/p), a line each: what holds its
// source's security (or that the target keeps none), objects whose security
// was not kept, unchanged files updated.
std::vector<std::wstring> PermissionsTexts(const CopyOutcome& outcome, bool update);

// What the report adds when files were not copied; empty when all were.
// Name clashes are named (the first few of them), each on a line of its own.
std::wstring NotCopiedText(const CopyOutcome& outcome);

// "Replaced: N files.": mirror mode's replacements whose old versions were kept.
std::wstring ReplacedText(const CopyOutcome& outcome);

// The lines beside the copy count, in their order: what was left out, found
// unchanged, removed and replaced, verified, the permissions, what was not
// copied, a target lost. None when the guard held the run: its reason stands alone.
std::vector<std::wstring> ReportLines(const CopyOptions& options, const CopyOutcome& outcome);

// A dry run's report: what the run would copy, replace and remove, with the
// bytes it would write; "Dry run, nothing written: would copy 3 files (12.0 KB), ..."
std::wstring DryRunText(const TreePlan& plan, const CopyOptions& options);
