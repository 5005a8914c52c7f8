#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "copy/file_identity.h"

// The names and the lines of a job's journal of the files it is writing
// (copy/write_journal.h writes one, copy/journal_recovery.h reads what a
// killed job left). The text is UTF-8, a line each:
//   vantorel write journal 1     the first line
//   @<16 hex digits>             when the job began it (system time)
//   +<path>                      a file is about to be written under this name
//   =<8+16 hex digits> <path>    the system made it: volume serial, file index
//   -<path>                      it is whole under this name, or gone
//   *<16 hex digits>             files are still being written (system time)
//   ><path><TAB><kept at>        a file about to be replaced is moved aside
//                                to be kept (mirror mode); "-<path>" ends it
// Paths are below the journal's folder. While files are being written the
// job notes so every half second, so that the journal's last write is never
// far from the moment a killed job stopped, however long a copy takes.
// Older journals have no "@", "=" or "*" lines; older programs pass over
// lines they do not know.


// "~vantorel-XXXXXXXX.journal", and whether a name is one of those.
std::wstring JournalName(unsigned serial);
bool IsJournalName(const std::wstring& name);

// The name a copy is written under before it takes its own
// ("~vantorelXXXXXXXX.tmp"), and whether a name is one of those: a killed
// job's file of such a name is its own by the name alone.
std::wstring TemporaryCopyName(unsigned serial);
bool IsTemporaryCopyName(std::wstring_view name);

// The first lines of a new journal, begun at `now`.
std::string JournalHead(uint64_t now);
// One line of the journal about a relative path.
std::string BeginLine(const std::wstring& relative);
std::string MadeLine(const std::wstring& relative, const FileIdentity& identity);
std::string EndLine(const std::wstring& relative);
std::string StillWritingLine(uint64_t now);
std::string AsideLine(const std::wstring& relative, const std::wstring& keptAt);

// What a journal's text tells: none when it is not a journal.
struct UnfinishedFile {
    std::wstring path;                     // below the journal's folder
    std::optional<FileIdentity> identity;  // when the journal noted which file it became
};
// A file a replacement moved aside to keep it, and where, both below the
// journal's folder; the journal never noted that the new copy took its place.
struct MovedAside {
    std::wstring path;
    std::wstring keptAt;
};
struct JournalContent {
    std::optional<uint64_t> begun;
    std::vector<UnfinishedFile> unfinished;  // begun and never ended, in order
    std::vector<MovedAside> movedAside;
};
std::optional<JournalContent> ReadJournalText(const std::string& text);
