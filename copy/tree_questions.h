#pragma once
#include <windows.h>

#include <string>

#include "copy/tree_copy_job.h"

// How the tree copy reaches the person: what it shows and what it asks,
// always on the walking thread, in the order of the walk.

// Texts show target paths as the user wrote the target, or else without the
// long-path prefix.
std::wstring ShownPath(const TreeCopyJob& job, const std::wstring& path);

// Notes a line for the job's log, where it keeps one.
inline void Note(const TreeCopyJob& job, const std::wstring& line) {
    if (job.collaborators.note) job.collaborators.note(line);
}

// Tells the progress listener, where there is one.
template <typename Call>
void Tell(TreeCopyJob& job, Call&& call) {
    if (job.collaborators.progress) call(*job.collaborators.progress);
}

// Asks what the answers so far leave open about an existing target file
// (targetFolder with a trailing backslash); clears its read-only bit when it
// may be replaced. In update mode a target that differs is replaced as if
// overwriting were on. Throws EAbort at Cancel.
bool MayReplace(TreeCopyJob& job, const std::wstring& targetFolder, const std::wstring& name, DWORD attributes);

// What to do after a failed copy: the person's answer (Ignore, or All for
// the rest of this folder and below), or EAbort at Cancel.
Answer AskAfterCopyError(TreeCopyJob& job, const std::wstring& question);
