#pragma once

// How a progress display shows the work it measures.
enum class ProgressState {
    kNone,     // no work: nothing shown (the taskbar button is plain again)
    kNormal,   // going on
    kPaused,   // waiting for a person
    kError,    // stopped by a cancel or a failure
};
