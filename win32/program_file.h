#pragma once
#include <string>

// The full path of this program's file; empty when the system does not tell it.
std::wstring ProgramFilePath();
