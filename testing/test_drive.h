#pragma once
// The test drive and \\?\GLOBALROOT, which the ctest fixture
// "vantorel_snapshot_links" maps into the session's Wine prefix (drive T:
// onto an empty fixture folder, \\?\GLOBALROOT onto the folder where the
// stand-ins and the model of the shadow copy service keep their copies).
#include <string>

// The test drive's root ("T:\") named by VANTOREL_TEST_DRIVE; empty when that is not set.
std::wstring TestDriveRoot();

// Empties the drive at `root` ("T:\") and \\?\GLOBALROOT\Device\, the
// shadow copies' folder. Does nothing for an empty root.
void EmptyTestDrive(const std::wstring& root);

// For tests against the stand-ins on the test drive T:: empties the drive
// and the shadow copies' folder, then makes T:\data\a.txt ("alpha") and
// T:\data\sub\b.txt (subContent). Returns false when the drive is not there.
bool ResetStandinDrive(const std::string& subContent);
