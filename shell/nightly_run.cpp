#include "shell/nightly_run.h"

#include <windows.h>

#include "shell/read_batch_request.h"

namespace {

std::wstring SourceParameter(const NightlyRun& run) {
    std::wstring folder = run.sourceFolder;
    // The reader cuts the mask off at the last "\" or ":".
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L':') folder += L'\\';
    return folder + (run.mask.empty() ? L"*.*" : run.mask);
}

}  // namespace

std::vector<std::wstring> NightlyParameters(const NightlyRun& run) {
    std::vector<std::wstring> parameters = {SourceParameter(run), run.targetFolder};
    const auto add = [&parameters](bool on, const wchar_t* word) {
        if (on) parameters.push_back(word);
    };
    add(run.subfolders, L"/s");
    add(run.parseJunctions, L"/j");
    add(run.ignoreErrors, L"/i");
    add(run.overwrite, L"/y");
    add(run.overwriteReadOnly, L"/r");
    add(run.update && !run.mirror, L"/u");
    if (run.mirror) parameters.push_back(L"/m:" + std::to_wstring(run.mirrorKeepDays));
    add(run.verify, L"/v");
    add(run.permissions, L"/p");
    parameters.push_back(L"/q");
    // Last: the log's path is taken up to the next switch.
    if (!run.logPath.empty()) {
        parameters.push_back(L"/l");
        parameters.push_back(run.logPath);
    }
    return parameters;
}

std::wstring QuotedParameter(const std::wstring& parameter) {
    bool blank = parameter.empty();
    for (wchar_t c : parameter) blank = blank || c <= L' ';
    return blank ? L"\"" + parameter + L"\"" : parameter;
}

std::wstring ArgumentsText(const std::vector<std::wstring>& parameters) {
    std::wstring text;
    for (const std::wstring& parameter : parameters) text += (text.empty() ? L"" : L" ") + QuotedParameter(parameter);
    return text;
}

std::wstring CommandLineText(const std::wstring& program, const std::vector<std::wstring>& parameters) {
    // The program always quoted: C:\Program Files\... must not be read as C:\Program.
    return L"\"" + program + L"\" " + ArgumentsText(parameters);
}

namespace {

bool IsDriveFolder(const std::wstring& path) {
    return path.size() >= 3 && ((path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z') && path[1] == L':' &&
           path[2] == L'\\';
}

bool IsFullPath(const std::wstring& path) { return IsDriveFolder(path) || path.rfind(L"\\\\", 0) == 0; }

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

}  // namespace

std::optional<std::wstring> NightlyRunProblem(const NightlyRun& run) {
    // On the command line the mask follows the folder: a "\\" in it would
    // move the source into a subfolder.
    if (run.mask.find_first_of(L"\\/:") != std::wstring::npos)
        return L"A file mask names files, not folders: \"" + run.mask + L"\" holds \\, / or :.";
    std::vector<std::wstring> parameters = NightlyParameters(run);
    parameters.insert(parameters.begin(), L"vantorel");
    const BatchRequest request = ReadBatchRequest(parameters);
    if (request.refusal) return request.refusal;
    // As the copy says it: only a folder on a drive has a shadow copy.
    if (!IsDriveFolder(run.sourceFolder))
        return L"Cannot copy from \"" + run.sourceFolder + L"\".\r"
               L"Only folders on local drives that are ready can be copied from a shadow copy.";
    const DWORD source = Attributes(run.sourceFolder);
    if (source == INVALID_FILE_ATTRIBUTES || !(source & FILE_ATTRIBUTE_DIRECTORY))
        return L"Cannot copy from \"" + run.sourceFolder + L"\": the folder was not found.";
    // The task starts in the program's folder: a relative target would land there.
    if (!IsFullPath(run.targetFolder))
        return L"Give the target as a full path, on a drive (D:\\Backup) or a network share (\\\\server\\share): \"" +
               run.targetFolder + L"\".";
    const DWORD target = Attributes(run.targetFolder);
    if (target != INVALID_FILE_ATTRIBUTES && !(target & FILE_ATTRIBUTE_DIRECTORY))
        return L"Cannot copy to \"" + run.targetFolder + L"\": a file has that name.";
    if (!run.logPath.empty() && !IsFullPath(run.logPath))
        return L"Give the log file as a full path: \"" + run.logPath + L"\".";
    return std::nullopt;
}
