#pragma once
// Identifiers of the program's resources (shared by the .rc files and the code).

#define IDI_VANTOREL 1

// The button pictures, 16 x 16 at these ids; the larger sizes for scaled
// screens (20, 24, 32, 40, 48) follow at steps of 10 (win32/picture.h).
#define IDB_OPEN_FOLDER 101
#define IDB_DISKETTE 102

// Localisable texts.
#define IDS_BYTE_SUFFIX 201
#define IDS_CONFIRM_CANCEL 202
