#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// A list of texts, one of which may be chosen; a view, the parent owns it.
class ListBox {
public:
    ListBox() = default;
    ListBox(HWND parent, int id);
    HWND Handle() const { return hwnd_; }
    void SetItems(const std::vector<std::wstring>& items);
    std::vector<std::wstring> Items() const;
    std::optional<std::wstring> Chosen() const;
    // Chooses the item of that text; false when there is none.
    bool Choose(const std::wstring& item);

private:
    HWND hwnd_ = nullptr;
};
