#include "snaptools/snapshot_tool.h"

#include "snaptools/shadow_sequence.h"

namespace {

// Shadow copies that outlive the tool, made with writers taking part, which
// client editions (Vista and later) accept as well as servers. "Shadow Copy
// Context Configurations" lists it among the persistent contexts, and "Shadow
// Copy Creation Details" (Shadow Copies with Writer Participation) gives its
// order: GatherWriterMetadata, StartSnapshotSet, AddToSnapshotSet,
// PrepareForBackup, DoSnapshotSet, then BackupComplete.
constexpr LONG kToolContext = VSS_CTX_APP_ROLLBACK;

int Usage(const ReportLine& printLine, int exitCode) {
    for (const std::string& line : ToolUsage()) printLine(line);
    return exitCode;
}

void PrintLines(const ReportLine& printLine, const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        printLine(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
}

int Create(const std::wstring& volumeRoot, const ShadowServiceFactory& services, const ReportLine& printLine) {
    std::string volume = AsciiText(volumeRoot);
    printLine("Creating a shadow copy of volume " + volume);
    ShadowServicePtr service = services();
    ShadowProperties properties;
    ShadowFailure failure;
    if (!CreateShadowCopy(*service, volumeRoot, kToolContext, &properties, &failure)) {
        PrintLines(printLine, FailureReport("Could not create a shadow copy of volume " + volume, failure));
        return kToolFailure;
    }
    if (!CompleteShadowBackup(*service, kToolContext, &failure)) {
        // The copy exists but the backup did not end cleanly: do not leave it behind.
        LONG deleted = 0;
        service->DeleteSnapshots(properties.snapshotSetId, VSS_OBJECT_SNAPSHOT_SET, &deleted);
        PrintLines(printLine, FailureReport("Could not complete the shadow copy of volume " + volume, failure));
        return kToolFailure;
    }
    printLine("Shadow copy set ID = " + GuidText(properties.snapshotSetId));
    printLine("* SNAPSHOT ID = " + GuidText(properties.snapshotId));
    printLine("Original volume name: " + AsciiText(properties.originalVolume) + " [" + volume + "]");
    printLine("Shadow copy device name: " + AsciiText(properties.deviceName));
    printLine("Shadow copy created.");
    return kToolSuccess;
}

int Delete(const GUID& id, const ShadowServiceFactory& services, const ReportLine& printLine) {
    ShadowServicePtr service = services();
    ShadowFailure failure;
    if (!DeleteShadowCopy(*service, id, &failure)) {
        PrintLines(printLine, FailureReport("Could not delete shadow copy " + GuidText(id), failure));
        return kToolFailure;
    }
    // Printed only once the copy is gone: callers take this line as proof.
    printLine("Deleting shadow copy " + GuidText(id));
    printLine("Shadow copy deleted.");
    return kToolSuccess;
}

}  // namespace

std::vector<std::string> ToolUsage() {
    return {
        "Usage:",
        "  snaphelp64 -p X:          create a shadow copy of volume X: and report it",
        "  snaphelp64 -ds={GUID}     delete the shadow copy with that SNAPSHOT ID",
    };
}

std::string BitnessRefusal(bool built64Bit, bool runningUnderWow64) {
    if (built64Bit || !runningUnderWow64) return {};
    return "ERROR: this is a 32-bit program running on 64-bit Windows. The shadow copy service "
           "refuses 32-bit callers there; use the 64-bit build.";
}

int RunSnapshotTool(const std::vector<std::wstring>& arguments, const ShadowServiceFactory& services,
                    const ReportLine& printLine) {
    if (arguments.size() == 1 && (arguments[0] == L"-?" || arguments[0] == L"/?" || arguments[0] == L"-h"))
        return Usage(printLine, kToolSuccess);
    if (arguments.size() == 2 && arguments[0] == L"-p") {
        std::wstring root;
        if (!VolumeRootFromText(arguments[1], &root)) {
            printLine("ERROR: not a volume: " + AsciiText(arguments[1]) + " (expected a drive such as C:)");
            return Usage(printLine, kToolUsage);
        }
        return Create(root, services, printLine);
    }
    const std::wstring deleteSwitch = L"-ds=";
    if (arguments.size() == 1 && arguments[0].compare(0, deleteSwitch.size(), deleteSwitch) == 0) {
        GUID id;
        if (!ParseGuid(std::wstring_view(arguments[0]).substr(deleteSwitch.size()), &id)) {
            printLine("ERROR: not a shadow copy ID: " + AsciiText(arguments[0].substr(deleteSwitch.size())));
            return Usage(printLine, kToolUsage);
        }
        return Delete(id, services, printLine);
    }
    if (!arguments.empty()) printLine("ERROR: unknown command line.");
    return Usage(printLine, kToolUsage);
}
