#pragma once
#include <windows.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "copy/copy_tree.h"
#include "win32/file_tree.h"
#include "win32/message_box.h"

// A temporary folder with a source tree "src" and a target "dst"; the copy
// reads "src" through a device path standing for drive Z:.
class TreeFixture {
public:
    TreeFixture();
    ~TreeFixture();

    const std::wstring& Root() const { return root_; }         // \\?\...\vt-xxxx
    std::wstring Source(const std::wstring& relative = L"") const;  // on disk, long-path form
    std::wstring Target(const std::wstring& relative = L"") const;
    std::wstring DevicePath() const { return root_; }
    static constexpr const wchar_t* kShownSource = L"Z:\\src";   // the source as the user knows it
    std::wstring ShownTarget() const { return Target().substr(4); }

    // Files and folders below a folder: "a.txt" -> content, "sub\" -> "" for folders.
    static std::map<std::wstring, std::string> ReadTree(const std::wstring& folder);

private:
    std::wstring root_;
};

void MakeFolder(const std::wstring& path);
void WriteFileText(const std::wstring& path, const std::string& content, DWORD attributes = 0);
std::string ReadFileText(const std::wstring& path);

// Answers prompts from a script and keeps what they showed; a prompt beyond
// the script fails the test and answers Cancel.
class ScriptedPrompts {
public:
    explicit ScriptedPrompts(std::deque<Answer> answers = {});
    ~ScriptedPrompts();
    std::vector<MessageBoxArgs> shown;
    std::deque<Answer> answers;
};

// The real file system with a fixed listing order (by name), entries shown
// as reparse points by name, folders that are another folder in disguise, extra
// entries in the top folder, and a count of listings still open.
class ScriptedSource : public SourceFolders {
public:
    std::unique_ptr<FolderListing> List(const std::wstring& pattern) const override;
    std::optional<FolderIdentity> Identify(const std::wstring& folder) const override;

    std::set<std::wstring> junctionNames;
    std::map<std::wstring, std::wstring> sameFolderAs;  // folder path -> the folder it leads to
    std::vector<ListingEntry> extraTopEntries;
    std::wstring topFolder;  // where the extra entries appear, with a trailing backslash
    mutable int openListings = 0;
    mutable int listingsStarted = 0;
};
