#include "win32/common_controls.h"

#include <windows.h>
#include <commctrl.h>

namespace {

// Whether the active activation context redirects the library to an
// assembly. Looked up at run time, as the program never imports comctl32:
// it is not one of the system's known DLLs.
bool RedirectedToAssembly(const wchar_t* library) {
    using FindFunction = BOOL(WINAPI*)(DWORD, const GUID*, ULONG, LPCWSTR, PACTCTX_SECTION_KEYED_DATA);
    auto find = reinterpret_cast<FindFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "FindActCtxSectionStringW")));
    if (!find) return false;
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof(data);
    return find(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, library, &data) != FALSE;
}

}  // namespace

bool InitCurrentCommonControls() {
    constexpr wchar_t kLibrary[] = L"comctl32.dll";
    if (!RedirectedToAssembly(kLibrary)) return false;
    // Stays loaded: the controls' window classes live in it.
    HMODULE library = LoadLibraryW(kLibrary);
    if (!library) return false;
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = reinterpret_cast<InitFunction>(reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_STANDARD_CLASSES};
    return init && init(&classes);
}
