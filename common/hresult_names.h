#pragma once
#include <windows.h>

// The documented names of the codes the shadow copy service and COM give
// ("VSS_E_UNEXPECTED"), with what each means in a few words.
struct HresultName {
    HRESULT code;
    const char* name;
    const char* meaning;
};

// Null for a code the table does not know.
const HresultName* FindHresultName(HRESULT code);
