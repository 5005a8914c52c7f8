#pragma once
#include "copy/copy_tree.h"
#include "win32/label.h"

// How the copy job sees the status panel: the panel's font and width for
// shortening paths, and its frames for pacing the texts of quick copies.
ProgressView StatusPanelView(Label& panel);
