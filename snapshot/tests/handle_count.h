/*
 * Counts the handles this process holds by reading the system-wide handle table through
 * NtQuerySystemInformation, growing the buffer until the whole table fits, then counting the
 * entries whose owner id matches this process. The entry layout is declared here to match what
 * that query returns.
 */
#pragma once
#include <windows.h>
#include <winternl.h>

#include <vector>

// How many handles this process holds, from the system's handle table
// (GetProcessHandleCount reports nothing useful under Wine). -1 when the table
// cannot be read.
inline long OpenHandleCount() {
    struct HandleEntry {
        USHORT processId;
        USHORT creatorBackTraceIndex;
        UCHAR objectTypeIndex;
        UCHAR attributes;
        USHORT handle;
        PVOID object;
        ULONG grantedAccess;
    };
    struct HandleTable {
        ULONG count;
        HandleEntry entries[1];
    };
    constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
    constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);

    // Starts at 1 MiB and doubles on each length mismatch (1, 2, 4 MiB and so on); any other
    // failing status gives -1.
    std::vector<BYTE> buffer(1 << 20);
    for (;;) {
        ULONG needed = 0;
        NTSTATUS status = NtQuerySystemInformation(kSystemHandleInformation, buffer.data(),
                                                   static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0) return -1;
        break;
    }
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    // The entry's process id field is 16 bits wide, so the current id is cut to 16 bits before
    // comparing.
    const auto self = static_cast<USHORT>(GetCurrentProcessId());
    long count = 0;
    for (ULONG i = 0; i < table->count; ++i) {
        if (table->entries[i].processId == self) ++count;
    }
    return count;
}
