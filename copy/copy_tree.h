#pragma once
#include <string>

#include "copy/tree_copy_job.h"

// Copies sourceFolder ("C:\Data", as the user knows it; read through the
// device path) into targetFolder ("\\?\D:\Backup"), and its subfolders below
// it. The target folder is created first, with every missing parent, and is
// taken as given; a folder below it that existed and is a link is not entered.
// The calling thread walks the tree, asks every question and hands the
// copies to job.options.copyThreads threads; each copy's end is taken in the order
// the copies were handed out (counters, the question after a failed copy).
// Each target folder takes its source folder's attributes and times once
// its files are written (the top one too, unless the source is a drive's
// root). Throws EAbort when the user cancels in a prompt or through the
// progress listener, after the copies in flight have been stopped or have
// ended (those that ended whole are counted); every folder listing is
// closed on the way out.
void CopyTree(TreeCopyJob& job, const std::wstring& sourceFolder, const std::wstring& targetFolder);

// The source folder ("C:\Data") read through the snapshot: the device path
// stands in for the drive letter and colon. With a trailing backslash.
std::wstring SnapshotFolder(const std::wstring& devicePath, const std::wstring& sourceFolder);

