#pragma once
// Whether the process runs with the administrator rights it was started
// with by a consent or an elevated task, not with a filtered token.

// True when the token is elevated, and on systems without user account
// control (XP, Server 2003), where no token is filtered; false when the
// system says the token is not elevated or cannot be asked.
bool ProcessElevated();
