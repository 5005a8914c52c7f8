/*
 * Holds the switch table, one row per letter, built once on first use, and the lookups over it.
 * FindSwitch matches letters with case folded, so "/S" finds row s. SwitchLetters lists every
 * letter for messages. TakesWholeValue and TakesNextWord tell the reader how to gather a value by
 * the row's kind: /l and /x take everything up to the next switch, while /t, /m and /w may take
 * the next word.
 */
#include "shell/switch_table.h"

#include "common/text.h"

namespace {

// Built from kDefaultKeepDays, so the usage text follows that constant.
std::wstring MirrorUsage() {
    return L"Give the days removed files are kept: /m:" + std::to_wstring(kDefaultKeepDays) +
           L" (/m:0 deletes them at once)";
}

const std::vector<SwitchRow>& Rows() {
    // A function-local static is built once, so the pointers FindSwitch returns stay valid for the
    // program's life. The designated initializers must follow SwitchRow's member order.
    static const std::vector<SwitchRow> rows = {
        {.letter = L's', .kind = SwitchKind::kOnOff, .option = &CopyOptions::subfolders},
        {.letter = L'j', .kind = SwitchKind::kOnOff, .option = &CopyOptions::parseJunctions},
        {.letter = L'i', .kind = SwitchKind::kOnOff, .option = &CopyOptions::ignoreErrors},
        {.letter = L'y', .kind = SwitchKind::kOnOff, .option = &CopyOptions::overwrite},
        {.letter = L'r', .kind = SwitchKind::kOnOff, .option = &CopyOptions::overwriteReadOnly},
        {.letter = L'q', .kind = SwitchKind::kOnOff, .batchFlag = &BatchRequest::quiet},
        {.letter = L'l', .kind = SwitchKind::kPath, .path = &BatchRequest::logPath},
        {.letter = L'u', .kind = SwitchKind::kOnOff, .option = &CopyOptions::update},
        {.letter = L'x',
         .kind = SwitchKind::kNames,
         .names = &CopyOptions::leaveOutNames,
         .usage = L"Give file or folder names with wildcards, separated by \";\": /x:*.tmp;~$*;node_modules"},
        {.letter = L'b', .kind = SwitchKind::kOnOff, .option = &CopyOptions::leaveOutSystemList},
        {.letter = L't',
         .kind = SwitchKind::kNumber,
         .number = &CopyOptions::copyThreads,
         .lowest = 1,
         .highest = 64,
         .usage = L"Give the number of files copied at a time: /t:4 (/t:1 copies one file at a time)"},
        {.letter = L'm',
         .kind = SwitchKind::kNumber,
         .number = &CopyOptions::mirrorKeepDays,
         .lowest = 0,
         .highest = kMostKeepDays,
         .counts = L"days",
         .turnsOn = &CopyOptions::mirror,
         .alone = kDefaultKeepDays,
         .usage = MirrorUsage()},
        {.letter = L'f', .kind = SwitchKind::kOnOff, .option = &CopyOptions::mirrorConfirmed},
        {.letter = L'v', .kind = SwitchKind::kOnOff, .option = &CopyOptions::verify},
        {.letter = L'w',
         .kind = SwitchKind::kNumber,
         .number = &CopyOptions::retries,
         .lowest = 0,
         .highest = kMostRetries,
         .usage = L"Give how often a file that fails for a moment is tried again: /w:3 (/w:0 never)"},
        {.letter = L'p', .kind = SwitchKind::kOnOff, .option = &CopyOptions::permissions},
        {.letter = L'n', .kind = SwitchKind::kOnOff, .option = &CopyOptions::dryRun},
    };
    return rows;
}

}  // namespace

std::span<const SwitchRow> SwitchRows() { return Rows(); }

const SwitchRow* FindSwitch(wchar_t letter) {
    // A linear scan in which the first match wins. An unknown letter gives nullptr.
    for (const SwitchRow& row : Rows())
        if (AsciiUpper(row.letter) == AsciiUpper(letter)) return &row;
    return nullptr;
}

std::wstring SwitchLetters() {
    std::wstring letters;
    // Example: "/s /j /i /y", and so on in table order.
    for (const SwitchRow& row : Rows()) letters += (letters.empty() ? L"/" : L" /") + std::wstring(1, row.letter);
    return letters;
}

// In this table, these are /x (names) and /l (path).
bool TakesWholeValue(const SwitchRow& row) { return row.kind == SwitchKind::kNames || row.kind == SwitchKind::kPath; }

// In this table, these are /t, /m and /w.
bool TakesNextWord(const SwitchRow& row) { return row.kind == SwitchKind::kNumber; }
