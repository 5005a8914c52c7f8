#pragma once
#include <functional>
#include <string>

// A command that a menu entry, a button or the program itself can run.
struct Action {
    std::wstring caption;
    std::function<void()> onExecute;

    void Execute() const {
        if (onExecute) onExecute();
    }
};
