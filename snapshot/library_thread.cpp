#include "snapshot/library_thread.h"

#include "win32/message_loop.h"

int LibraryThread::Run(const std::function<int()>& call) {
    int result = 0;
    thread_.Run([&] { result = call(); },
                [this] {
                    // The window procedure catches its own exceptions; this is the last guard.
                    try {
                        if (processPendingMessages)
                            processPendingMessages();
                        else
                            ProcessPendingMessages();
                    } catch (...) {
                    }
                });
    return result;
}

void LibraryThread::End() { thread_.End(); }
