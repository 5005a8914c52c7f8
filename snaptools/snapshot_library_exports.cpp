#include <windows.h>

#include <new>

#include "snaptools/program_service.h"
#include "snaptools/snapshot_library.h"

namespace {

// Never destroyed: a copy still held at unload must not be released under the
// loader lock; the service drops it when the process ends.
LibrarySnapshot& Library() {
    static LibrarySnapshot* library = new LibrarySnapshot(CreateProgramShadowService);
    return *library;
}

}  // namespace

// Exported under their decorated names through the .def files.
extern "C" int __stdcall SnapshotCreateExport(wchar_t* volume, wchar_t* buffer, int length, int* extra) {
    (void)extra;  // reserved, left untouched
    try {
        return static_cast<int>(Library().Take(volume, buffer, length));
    } catch (const std::bad_alloc&) {
        return static_cast<int>(E_OUTOFMEMORY);
    } catch (...) {
        return static_cast<int>(E_UNEXPECTED);  // nothing may unwind into the program
    }
}

extern "C" int __stdcall SnapshotFreeExport() {
    try {
        return static_cast<int>(Library().Free());
    } catch (const std::bad_alloc&) {
        return static_cast<int>(E_OUTOFMEMORY);
    } catch (...) {
        return static_cast<int>(E_UNEXPECTED);
    }
}
