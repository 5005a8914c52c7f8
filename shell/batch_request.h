#pragma once
#include <optional>
#include <string>
#include <vector>

#include "copy/copy_options.h"

// One batch run as its command line asks for it, read once: what the window
// shows and what the copy job is given.
struct BatchRequest {
    std::wstring sourceFolder;  // parameter 1 up to and including its last "\" or ":"
    std::wstring targetFolder;  // parameter 2, unchanged
    // What the job copies and how: the mask (the rest of parameter 1; "*.*"
    // when nothing follows the folder) and every switch of the copy, as the
    // switch table reads them. A switch that is left out is off.
    CopyOptions options;
    std::optional<std::wstring> logPath;  // /l, taken whole; empty when it names no file
    bool quiet = false;                   // /q, wherever it stands: no box waits for a person
    // Why nothing may run: the message that names what is wrong.
    std::optional<std::wstring> refusal;
};
