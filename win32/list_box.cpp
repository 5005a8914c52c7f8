#include "win32/list_box.h"

#include "win32/child_window.h"

ListBox::ListBox(HWND parent, int id)
    : hwnd_(CreateChildControl(parent, L"LISTBOX", L"", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                               WS_EX_CLIENTEDGE, id, nullptr)) {}

void ListBox::SetItems(const std::vector<std::wstring>& items) {
    SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& item : items) SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

namespace {
std::wstring ItemText(HWND list, LRESULT index) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}
}  // namespace

std::vector<std::wstring> ListBox::Items() const {
    std::vector<std::wstring> items;
    const LRESULT count = SendMessageW(hwnd_, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) items.push_back(ItemText(hwnd_, i));
    return items;
}

std::optional<std::wstring> ListBox::Chosen() const {
    const LRESULT index = SendMessageW(hwnd_, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return std::nullopt;
    return ItemText(hwnd_, index);
}

bool ListBox::Choose(const std::wstring& item) {
    const LRESULT index = SendMessageW(hwnd_, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str()));
    SendMessageW(hwnd_, LB_SETCURSEL, index == LB_ERR ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(index), 0);
    return index != LB_ERR;
}
