/*
 * Keeps file security in maps, not on disk, for the copy tests. Read returns what Write last
 * stored for a path, or the shared default `made`; failures come from per-path error tables;
 * privilege refusals come from `refused`. Every method first takes the one mutex, so the copy
 * threads and the test can call at once. Each read, write and inheriting write is appended to
 * `calls` under a Key-normalised path, so lookups and recorded paths agree with or without a
 * trailing backslash.
 */
#include "copy/tests/fake_security.h"

#include <gtest/gtest.h>
#include <sddl.h>

namespace {
// Strips trailing backslashes but never empties a lone "\", so "D:\x\" and "D:\x" share a key;
// letter case is kept, so keys differing by case stay apart.
std::wstring Key(std::wstring path) {
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
    return path;
}

// Zero, which callers treat as success, when the path has no chosen error.
DWORD FailureFor(const std::map<std::wstring, DWORD>& failures, const std::wstring& path) {
    const auto failure = failures.find(Key(path));
    return failure == failures.end() ? 0 : failure->second;
}
}  // namespace

SecurityBytes Sddl(const wchar_t* text) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ULONG size = 0;
    // On bad text the test is marked failed but goes on with an empty descriptor.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, &size)) {
        ADD_FAILURE() << "bad SDDL, error " << GetLastError();
        return {};
    }
    const auto* bytes = static_cast<const BYTE*>(descriptor);
    // The converted descriptor is self-relative, so its size bytes hold all of it; the copy must
    // be taken before LocalFree frees the system's buffer.
    SecurityBytes security(bytes, bytes + size);
    LocalFree(descriptor);
    return security;
}

DWORD FakeSecurity::Read(const std::wstring& path, bool withAudit, SecurityBytes* security) const {
    std::lock_guard<std::mutex> hold(lock_);
    calls.push_back({"read", Key(path), withAudit, {}});
    // The call is recorded even when it fails, and a failing read leaves *security untouched.
    if (DWORD error = FailureFor(failRead, path)) return error;
    const auto own = held.find(Key(path));
    *security = own == held.end() ? made : own->second;
    return 0;
}

DWORD FakeSecurity::Write(const std::wstring& path, const SecurityBytes& security, bool withAudit) const {
    std::lock_guard<std::mutex> hold(lock_);
    calls.push_back({"write", Key(path), withAudit, security});
    if (DWORD error = FailureFor(failWrite, path)) return error;
    // Stored only after the failure check, so a failed write leaves the earlier value for later
    // reads.
    held[Key(path)] = security;
    return 0;
}

DWORD FakeSecurity::WriteInheriting(const std::wstring& path, const SecurityBytes& security, bool withAudit) const {
    std::lock_guard<std::mutex> hold(lock_);
    calls.push_back({"inherit", Key(path), withAudit, security});
    // Never changes `held`, so HeldBy still gives what the path held before.
    return FailureFor(failInherit, path);
}

bool FakeSecurity::KeepsPermissions(const std::wstring& folder) const {
    std::lock_guard<std::mutex> hold(lock_);
    askedAbout.push_back(folder);
    return keeps;
}

std::shared_ptr<void> FakeSecurity::TurnOn(const wchar_t* privilege, DWORD* error) const {
    std::lock_guard<std::mutex> hold(lock_);
    turnedOn.push_back(privilege);
    const auto refusal = refused.find(privilege);
    *error = refusal == refused.end() ? 0 : refusal->second;
    // A handle is returned even when refused; only *error tells the caller.
    return std::make_shared<int>(0);
}

std::vector<FakeSecurity::Call> FakeSecurity::CallsOf(const std::string& kind) const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<Call> found;
    for (const Call& call : calls)
        if (call.kind == kind) found.push_back(call);
    return found;
}

SecurityBytes FakeSecurity::HeldBy(const std::wstring& path) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto own = held.find(Key(path));
    return own == held.end() ? made : own->second;
}
