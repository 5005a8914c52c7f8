#pragma once
#include <string>
#include <vector>

#include "shell/batch_request.h"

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
