#pragma once
#include <windows.h>

#include <string>

#include "copy/tree_copy_job.h"

// What a tree copy does about permissions (/p, copy/keep_security.h), with
// what it counts and notes for the log. All of it runs on the walking
// thread but the copies' own (copy/copies_in_flight.h), which only report
// their errors back.

// At the start: whether the target's file system keeps permissions at all;
// when it keeps none, the run says so once and copies without them.
void StartKeepingSecurity(TreeCopyJob& job, const std::wstring& targetFolder);

// A copied file whose security could not be set (error) or was.
void CountFileSecurity(TreeCopyJob& job, const std::wstring& shownSource, const std::wstring& target, DWORD error);

// An unchanged file (update mode): its security is brought up to its
// source's where that differs, without copying it again.
void UpdateUnchangedFileSecurity(TreeCopyJob& job, const std::wstring& source, const std::wstring& shownSource,
                                 const std::wstring& target);

// A folder whose content is written: a folder the copy made gets its
// source's security; one that was there, where its own part differs.
void KeepFolderSecurity(TreeCopyJob& job, const std::wstring& source, const std::wstring& shownSource,
                        const std::wstring& target, bool madeByCopy);

// After the tree, when anything was written: the top target folder settles
// what the copy inherits from the target's own parents.
void SettleTreeSecurity(TreeCopyJob& job, const std::wstring& sourceFolder, const std::wstring& targetFolder,
                        bool sourceIsRoot);

// Whether a path names a volume's root or a share's ("D:\", "\\?\D:",
// "\\server\share\", "\\?\UNC\server\share").
bool IsRootPath(const std::wstring& path);
