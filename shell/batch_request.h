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

// Reads the parameters (parameter 0 is the program): the paths, and the
// switches after them by the switch table (shell/switch_table.h). Every
// switch given is read, wherever it stands; one that cannot be used (an
// unknown letter, a value its row refuses, the same switch twice with
// different values) refuses the run, as do a missing path and a stray word.
// Opens and shows nothing: a log that cannot be written is found by
// whoever opens it.
BatchRequest ReadBatchRequest(const std::vector<std::wstring>& parameters);

// Batch runs for scripts: /q wherever it stands, also in a path's place, so
// that no box waits even when the command line itself is unusable. Only
// parameters that start with "/" count, but for the values of /l and /x;
// /q with a value that turns it off ("/q-") is not quiet.
bool QuietRequested(const std::vector<std::wstring>& parameters);
