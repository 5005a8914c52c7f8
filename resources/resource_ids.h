#pragma once
// Identifiers of the program's resources (shared by the .rc files and the code).

#define IDI_VANTOREL 1

#define IDB_OPEN_FOLDER 101
#define IDB_DISKETTE 102

// Localisable texts.
#define IDS_BYTE_SUFFIX 201
#define IDS_CONFIRM_CANCEL 202
