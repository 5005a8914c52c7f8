#include "copy/file_decision.h"

FileDecision DecideFile(const CopyOptions& options, bool overwriteAll, const ListingEntry& source,
                        const TargetFile* existing, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {FileAction::kCopyNew};
    if (existing && options.Updates()) {
        if (IsUnchanged(source, *existing)) return {FileAction::kUnchanged};
        return {FileAction::kReplaceChanged, IsNewerInTarget(source, *existing)};
    }
    return {overwriteAll ? FileAction::kReplace : FileAction::kAskToReplace};
}
