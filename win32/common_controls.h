#pragma once

// Version 6 of the common controls, which the program's manifest asks for:
// buttons, check boxes and fields in the system's current look. The library
// is loaded only when the process's activation context sends comctl32.dll to
// that side-by-side assembly, which the system takes from its own store
// (WinSxS), never from the program's folder; without it the controls keep the
// classic look. True when version 6 is in use.
bool InitCurrentCommonControls();
