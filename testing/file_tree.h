#pragma once
// Folder trees copied and removed and log lines appended, for the tests and the test
// tools (the stand-ins, the model of the shadow copy service, the benchmark).
#include <windows.h>

#include <functional>
#include <string>

// Deletes everything inside `folder` (with or without a trailing backslash);
// the folder itself stays. Read-only bits are cleared on the way. A folder
// that is a link (junction, symbolic link) is removed as an entry and never
// followed, so nothing outside the tree is touched.
void RemoveFolderContent(const std::wstring& folder);

// RemoveFolderContent, then the folder itself.
void RemoveFolderTree(const std::wstring& folder);

// Appends `line` and a line feed to the file (made when missing) in one
// write, so that lines of several processes sharing the file never mix.
void AppendLineToFile(const std::wstring& path, const std::string& line);

// Copies what is inside `from` into the folder `to` (both with a trailing
// backslash; `to` exists): folders are made, links to folders become empty
// folders (never followed), and each file goes through copyFile. The first
// failure of making a folder or of copyFile ends the copy with its code; a
// folder that has nothing to list is empty.
using FileCopier = std::function<HRESULT(const std::wstring& source, const std::wstring& target, DWORD attributes)>;
HRESULT CopyFolderContent(const std::wstring& from, const std::wstring& to, const FileCopier& copyFile);
