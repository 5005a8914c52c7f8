#include "copy/copy_retry.h"

#include "win32/fs_redirection.h"
#include "win32/handles.h"

CopyFailureKind KindOfCopyFailure(DWORD error) {
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return CopyFailureKind::kHeld;
    case ERROR_BAD_NETPATH:
    case ERROR_NETWORK_BUSY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NET_RESP:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETNAME_DELETED:
    case ERROR_NET_WRITE_FAULT:
    case ERROR_SEM_TIMEOUT:
    case ERROR_VC_DISCONNECTED:
    case ERROR_NO_NET_OR_BAD_PATH:
    case ERROR_CONNECTION_REFUSED:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_CONNECTION_ABORTED:
        return CopyFailureKind::kNetwork;
    default:
        return CopyFailureKind::kLasting;
    }
}

bool RetriesCopy(DWORD error, int retriesMade, int retries) {
    return retriesMade < retries && KindOfCopyFailure(error) != CopyFailureKind::kLasting;
}

std::wstring WaitText(int milliseconds) {
    if (milliseconds % 1000 == 0) return std::to_wstring(milliseconds / 1000) + L" s";
    return std::to_wstring(milliseconds) + L" ms";
}

DWORD HeldTargetError(const std::wstring& target, DWORD error) {
    if (error != ERROR_ACCESS_DENIED) return error;
    Wow64RedirectionOff realSystemFolder;
    UniqueFileHandle file(CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file && GetLastError() == ERROR_SHARING_VIOLATION) return ERROR_SHARING_VIOLATION;
    return error;
}
