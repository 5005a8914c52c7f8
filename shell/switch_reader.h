#pragma once
// Reads the switches of a command line as they were written, without judging
// their values (shell/batch_request.h does, by the switch table).
#include <optional>
#include <string>
#include <vector>

// One switch as the command line gave it.
struct GivenSwitch {
    wchar_t letter = 0;  // as written; no switch may have it (the request refuses it then)
    // What follows the letter in its parameter up to the next "/" ("", "-",
    // ":no", "=4", " 4"); for a switch that takes a number, the next word
    // when nothing follows it; for /l and /x their whole value.
    std::wstring value;
    bool valueIsNextWord = false;  // "/t 4"
};

struct SwitchReading {
    std::vector<GivenSwitch> switches;  // in the order given, every one of them
    // The first word that is neither a switch nor a switch's value: the
    // second half of a path with blanks that was not quoted, most likely.
    std::optional<std::wstring> stray;
};

// Reads the parameters from `first` on (3: those after the source and the
// target). A parameter that starts with "/" holds one switch or several
// ("/s/m/f"): each "/" starts the next, but inside the value of /l and /x,
// which take the rest of their parameter and the words after it up to the
// next switch, whole (joined with blanks; blanks and a ":" or "=" in front
// dropped). A switch that takes a number and has none in its parameter
// takes the next word ("/t 4", "/t: 4"). Empty pieces ("//") give no switch.
SwitchReading ReadSwitches(const std::vector<std::wstring>& parameters, size_t first);

// Text of a switch's value with blanks around it taken off.
std::wstring TrimBlanks(const std::wstring& text);
