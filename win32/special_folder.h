#pragma once
#include <string>

// The file-system path of a shell special folder (a CSIDL_ number); empty
// when the system cannot name it.
std::wstring SpecialFolderPath(int csidl);
