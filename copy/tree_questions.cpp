/*
 * Sends a tree copy's overwrite and error questions to the job's question collaborator. Each
 * overwrite answer is kept in the job, so a YesToAll or NoToAll ends further asking for the rest
 * of the job. MayReplace asks the plain overwrite question first and the read-only one second.
 * Each No is counted and noted as a kept file. A Cancel from any question throws EAbort, which
 * unwinds the walk.
 */
#include "copy/tree_questions.h"

#include "common/abort.h"
#include "common/path.h"
#include "copy/path_calls.h"

namespace {

bool IsYes(Answer answer) { return answer == Answer::Yes || answer == Answer::YesToAll; }

Answer Ask(TreeCopyJob& job, Answer (CopyQuestions::*question)(const std::wstring&), const std::wstring& text) {
    // Without a question collaborator, each question goes to this one shared SafeAnswers object.
    static SafeAnswers nobody;
    if (job.collaborators.progress) job.collaborators.progress->CatchUp();  // the status line shows where the job is
    return ((job.collaborators.questions ? *job.collaborators.questions : nobody).*question)(text);
}

// Remembers an overwrite question's answer for the job.
Answer Remember(Answer answer, OverwriteState& remembered) {
    // The answer is stored before the Cancel check, so even a Cancel stays in the job's answer
    // state.
    remembered = answer;
    if (answer == Answer::Cancel) throw EAbort();
    return answer;
}

void Kept(TreeCopyJob& job, const std::wstring& targetFolder, const std::wstring& name, const wchar_t* why) {
    ++job.outcome.filesKept;
    Note(job, L"Kept: " + ShownPath(job, targetFolder) + name + L" (" + why + L")");
}

}  // namespace

std::wstring ShownPath(const TreeCopyJob& job, const std::wstring& path) {
    if (!job.targetRoot.empty() && !job.shownTargetRoot.empty()) {
        const std::wstring root = WithTrailingBackslash(job.targetRoot);
        if (path.compare(0, root.size(), root) == 0)
            return WithTrailingBackslash(job.shownTargetRoot) + path.substr(root.size());
    }
    return WithoutLongPathPrefix(path);
}

bool MayReplace(TreeCopyJob& job, const std::wstring& targetFolder, const std::wstring& name, DWORD attributes) {
    const std::wstring shown = ShownPath(job, targetFolder) + name;
    // Update mode skips this question, so after it only the read-only check can still keep the
    // file.
    if (!job.options.Updates() && job.overwriteAnswer != Answer::YesToAll) {
        const Answer answer =
            job.overwriteAnswer == Answer::NoToAll
                ? Answer::NoToAll
                : Remember(Ask(job, &CopyQuestions::AskOverwrite, L"Do you want to overwrite:\r   " + shown),
                           job.overwriteAnswer);
        if (!IsYes(answer)) {
            Kept(job, targetFolder, name, L"it exists");
            return false;
        }
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        const Answer answer =
            job.readOnlyAnswer == Answer::NoToAll || job.readOnlyAnswer == Answer::YesToAll
                ? job.readOnlyAnswer
                : Remember(Ask(job, &CopyQuestions::AskOverwriteReadOnly,
                               L"Do you want to overwrite READ-ONLY file:\r   " + shown),
                           job.readOnlyAnswer);
        if (!IsYes(answer)) {
            Kept(job, targetFolder, name, L"it is read-only");
            return false;
        }
        // The read-only bit is cleared only after a Yes, so that the copy can then write over the
        // file.
        SetPathAttributes(targetFolder + name, attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    return true;
}

Answer AskAfterCopyError(TreeCopyJob& job, const std::wstring& question) {
    const Answer answer = Ask(job, &CopyQuestions::AskAfterCopyError, question);
    if (answer == Answer::Cancel) throw EAbort();
    return answer;
}
