#pragma once
#include <windows.h>

#include <string>

struct EditFieldArgs {
    int id = 0;
    std::wstring text;
    // Text to read and copy, not to edit, wrapped over several lines.
    bool readOnlyLines = false;
};

// A single-line Unicode edit field; a view, the parent window owns it.
class EditField {
public:
    EditField() = default;
    EditField(HWND parent, const EditFieldArgs& args);

    HWND Handle() const { return hwnd_; }
    std::wstring Text() const;
    void SetText(const std::wstring& text);

private:
    HWND hwnd_ = nullptr;
};
