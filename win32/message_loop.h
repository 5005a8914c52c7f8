#pragma once

// Dispatches every message waiting in this thread's queue and returns: long
// work on the GUI thread calls it to keep its windows painting and answering.
// A WM_QUIT met on the way is posted again so the main loop still sees it.
void ProcessPendingMessages();
