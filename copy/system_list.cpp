/*
 * Reads the FilesNotToBackup registry key and turns its values into exclusion rules for one drive.
 * ReadFilesNotToBackup walks the key's values, splits the text values into strings and sets aside
 * values of other types. AddFilesNotToBackup hands each text value to Exclusions, with helpers
 * that look up the program's environment variables and turn short path names into long ones. It
 * then logs what could not be used and how many rules were added.
 */
#include "copy/system_list.h"

#include <algorithm>

#include "common/text.h"
#include "win32/handles.h"

namespace {

// The strings of REG_MULTI_SZ data; empty ones (the closing zero) are none.
std::vector<std::wstring> SplitStrings(const std::vector<wchar_t>& data, size_t length) {
    std::vector<std::wstring> strings;
    size_t start = 0;
    // Runs one past the end so that the last string counts even without a closing zero. For
    // example, "a\0bc" of length 4 gives "a" and "bc", while runs of zeros give nothing.
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && data[i] != L'\0') continue;
        if (i > start) strings.emplace_back(data.data() + start, i - start);
        start = i + 1;
    }
    return strings;
}

std::optional<std::wstring> ProgramVariable(const std::wstring& name) {
    std::wstring value(256, L'\0');
    for (;;) {
        // Cleared first because a variable that is set but empty also returns 0; only
        // ERROR_ENVVAR_NOT_FOUND means it is missing.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        // A result shorter than the buffer is the value's length. Otherwise the result is the size
        // needed, including the zero, and the loop tries again with that size.
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);
    }
}

std::wstring LongPathOf(const std::wstring& path) {
    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetLongPathNameW(path.c_str(), found.data(), static_cast<DWORD>(found.size()));
        // Any failure, such as a path that does not exist, keeps the path as given.
        if (length == 0) return path;
        if (length < found.size()) {
            found.resize(length);
            return found;
        }
        found.resize(length);
    }
}

std::wstring RegistryTypeName(DWORD type) {
    switch (type) {
        case REG_NONE: return L"REG_NONE";
        case REG_BINARY: return L"REG_BINARY";
        case REG_DWORD: return L"REG_DWORD";
        case REG_DWORD_BIG_ENDIAN: return L"REG_DWORD_BIG_ENDIAN";
        case REG_LINK: return L"REG_LINK";
        case REG_QWORD: return L"REG_QWORD";
        // Types without a name here are shown as their number.
        default: return std::to_wstring(type);
    }
}

}  // namespace

DWORD ReadFilesNotToBackup(std::vector<SystemListValue>* values, std::vector<OtherListValue>* others) {
    // Only *values is cleared; *others is added to as it stands.
    values->clear();
    UniqueRegKey key;
    const DWORD opened =
        static_cast<DWORD>(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFilesNotToBackupKey, 0, KEY_QUERY_VALUE, key.Receive()));
    if (opened != ERROR_SUCCESS) return opened;
    std::vector<wchar_t> name(16384);  // the longest value name the registry allows, and its zero
    std::vector<wchar_t> data(2048);
    for (DWORD index = 0;;) {
        // Reset on each try, because the call overwrites both sizes with what it used or needs.
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0;
        // One spare character: the stored text need not end in a zero.
        DWORD size = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
        const LONG status = RegEnumValueW(key.Get(), index, name.data(), &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_MORE_DATA) {
            // At least doubles, and ends up at least two characters above the reported size, which
            // leaves the spare character. For example, 2048 characters and a 5000-byte value give
            // max(4096, 2502) = 4096.
            data.resize(std::max<size_t>(data.size() * 2, size / sizeof(wchar_t) + 2));
            continue;  // the same value again, with room for it
        }
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
        ++index;
        if (type != REG_MULTI_SZ && type != REG_SZ && type != REG_EXPAND_SZ) {
            if (others) others->push_back({std::wstring(name.data(), nameLength), type});
            continue;
        }
        // size is in bytes, so halving it gives the character count where SplitStrings stops; a
        // REG_SZ then yields its one string.
        values->push_back({std::wstring(name.data(), nameLength), SplitStrings(data, size / sizeof(wchar_t))});
    }
    return ERROR_SUCCESS;
}

void AddFilesNotToBackup(Exclusions& exclusions, wchar_t drive, const std::function<void(const std::wstring&)>& log) {
    const std::wstring list = L"The system's list of what backups leave out (FilesNotToBackup)";
    std::vector<SystemListValue> values;
    std::vector<OtherListValue> others;
    const DWORD error = ReadFilesNotToBackup(&values, &others);
    // A missing key is no failure: nothing is excluded and no rule count is logged.
    if (error == ERROR_FILE_NOT_FOUND) {
        log(list + L" is not there: it leaves out nothing.");
        return;
    }
    // Values read before the error still become rules below, and "whole" in the message marks that
    // only part of the key was read.
    if (error != ERROR_SUCCESS)
        log(list + L" could not be read" + (values.empty() ? L"" : L" whole") + L": error code " + ErrorCodeText(error) +
            L".");
    // Counted as a difference because exclusions may already hold rules from elsewhere.
    const size_t before = exclusions.RuleCount();
    for (const SystemListValue& value : values) {
        for (const std::wstring& unusable :
             exclusions.AddSystemListValue(value.name, value.entries, drive, ProgramVariable, LongPathOf))
            log(L"Not used from the system's list: " + unusable);
    }
    for (const OtherListValue& other : others)
        log(L"Not used from the system's list: FilesNotToBackup \"" + other.name + L"\" (a value of type " +
            RegistryTypeName(other.type) + L" holds no paths)");
    const size_t rules = exclusions.RuleCount() - before;
    // For example, one new rule for drive c logs "... holds 1 rule for drive C:".
    log(list + L" holds " + std::to_wstring(rules) + (rules == 1 ? L" rule" : L" rules") + L" for drive " +
        std::wstring(1, AsciiUpper(drive)) + L":");
}
