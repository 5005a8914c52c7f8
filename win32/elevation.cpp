#include "win32/elevation.h"

#include <windows.h>

#include "win32/handles.h"

bool ProcessElevated() {
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size))
        return elevation.TokenIsElevated != 0;
    // Systems before Vista know no such information class: no user account control there.
    return GetLastError() == ERROR_INVALID_PARAMETER;
}
