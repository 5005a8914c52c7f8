#pragma once

// The code a message box returns for the button pressed (the Win32 IDOK...
// values, extended by the buttons our own message box adds).
enum class Answer : int {
    Ok = 1,
    Cancel = 2,
    Ignore = 5,
    Yes = 6,
    No = 7,
    All = 8,
    NoToAll = 9,
    YesToAll = 10,
};

// An answer remembered for a whole copy job: Ok means "ask".
using OverwriteState = Answer;
