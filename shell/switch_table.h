#pragma once
// Every switch of the command line, a row each: its letter, what kind of
// value it takes, the field it fills and how a wrong value is refused. The
// reader (shell/switch_reader.h), the request (shell/batch_request.h) and
// the refusals all go by this table; a new switch is one row here and the
// field it fills.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "copy/copy_options.h"
#include "shell/batch_request.h"

enum class SwitchKind {
    kOnOff,   // "/s", "/s-", "/s:no", "/s=yes"
    kNumber,  // "/t:4", "/t=4", "/t4", "/t 4"
    kNames,   // "/x:*.tmp;~$*": the rest of its parameter and the words after it, taken whole
    kPath,    // "/l C:\logs\x.log": taken whole as well
};

// One row. Of the fields below, those of its kind are set.
struct SwitchRow {
    wchar_t letter;  // lower case; the command line may give it in either case
    SwitchKind kind;
    // kOnOff: the field it turns on or off, of the copy or of the batch run.
    bool CopyOptions::*option = nullptr;
    bool BatchRequest::*batchFlag = nullptr;
    // kNumber: the field, its range and what the number counts ("days"; empty: a plain number).
    int CopyOptions::*number = nullptr;
    int lowest = 0;
    int highest = 0;
    const wchar_t* counts = L"";
    // kNumber: the switch on its own is a switch in itself (/m: mirror), with
    // this number; "/m-" turns it off. Without `turnsOn` a number is needed.
    bool CopyOptions::*turnsOn = nullptr;
    int alone = 0;
    // kNames, kPath: the field.
    std::vector<std::wstring> CopyOptions::*names = nullptr;
    std::optional<std::wstring> BatchRequest::*path = nullptr;
    // The refusal's second line: how to give it.
    std::wstring usage;
};

// The rows, in the order their refusals are checked.
std::span<const SwitchRow> SwitchRows();
// The row of a letter in either case; null for a letter no switch has.
const SwitchRow* FindSwitch(wchar_t letter);
// "/s /j /i ...": every switch, for the refusal of an unknown one.
std::wstring SwitchLetters();

// Whether a switch takes the words after it as its value (whole), or a
// number in the next word when none follows it in its own parameter.
bool TakesWholeValue(const SwitchRow& row);
bool TakesNextWord(const SwitchRow& row);
