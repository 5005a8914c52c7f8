#pragma once
#include <windows.h>
#include <string>

// "0x80042306 VSS_E_PROVIDER_VETO (the shadow copy provider ...)": the code in
// hexadecimal with its name and meaning, ASCII only, for console reports.
std::string DescribeHresult(HRESULT code);
