#include "win32/task_service.h"

#include <oleauto.h>
#include <taskschd.h>

#include <cstdio>

#include "common/text.h"
#include "win32/com_apartment.h"
#include "win32/handles.h"

namespace {

// Owner of a BSTR the scheduler takes or gives.
class Bstr {
public:
    explicit Bstr(const std::wstring& text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr() = default;
    ~Bstr() { SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR Get() const { return text_; }
    BSTR* Receive() {
        SysFreeString(text_);
        text_ = nullptr;
        return &text_;
    }
    std::wstring Text() const { return text_ ? std::wstring(text_, SysStringLen(text_)) : std::wstring(); }

private:
    BSTR text_ = nullptr;
};

// A VARIANT that holds nothing, or a string it owns.
class Variant {
public:
    Variant() { VariantInit(&value_); }
    explicit Variant(const Bstr& text) : Variant() {
        value_.vt = VT_BSTR;
        value_.bstrVal = SysAllocString(text.Get());
    }
    ~Variant() { VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    const VARIANT& Get() const { return value_; }
    VARIANT* Receive() {
        VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};

std::wstring HresultText(HRESULT result) {
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) return ErrorCodeText(HRESULT_CODE(result));
    wchar_t code[16];
    swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(result));
    std::wstring text = ErrorCodeText(static_cast<unsigned long>(result));
    // The number as the system's documentation writes it, then its text.
    const size_t open = text.find(L" (");
    return std::wstring(code) + (open == std::wstring::npos ? L"" : text.substr(open));
}

bool IsMissing(HRESULT result) {
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

}  // namespace

struct SystemTaskScheduler::Connection {
    ComApartment apartment;
    ComPtr<ITaskService> service;
};

SystemTaskScheduler::SystemTaskScheduler(std::wstring folder) : folder_(std::move(folder)) {}
SystemTaskScheduler::~SystemTaskScheduler() = default;

SystemTaskScheduler::Connection* SystemTaskScheduler::Connect() {
    if (tried_) return connection_.get();
    tried_ = true;
    auto connection = std::make_unique<Connection>();
    // Windows XP and Server 2003 have no such class: the old scheduler only.
    if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                reinterpret_cast<void**>(connection->service.Receive()))))
        return nullptr;
    Variant none;
    if (FAILED(connection->service->Connect(none.Get(), none.Get(), none.Get(), none.Get()))) return nullptr;
    connection_ = std::move(connection);
    return connection_.get();
}

bool SystemTaskScheduler::TakesDefinitions() { return Connect() != nullptr; }

std::vector<std::wstring> SystemTaskScheduler::TaskNames() {
    std::vector<std::wstring> names;
    Connection* connection = Connect();
    if (!connection) return names;
    ComPtr<ITaskFolder> folder;
    ComPtr<IRegisteredTaskCollection> tasks;
    ComPtr<IUnknown> enumeration;
    ComPtr<IEnumVARIANT> items;
    if (FAILED(connection->service->GetFolder(Bstr(folder_).Get(), folder.Receive())) ||
        FAILED(folder->GetTasks(TASK_ENUM_HIDDEN, tasks.Receive())) ||
        FAILED(tasks->get__NewEnum(enumeration.Receive())) ||
        FAILED(enumeration->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(items.Receive()))))
        return names;
    for (;;) {
        Variant item;
        ULONG got = 0;
        if (items->Next(1, item.Receive(), &got) != S_OK || got != 1) break;
        if (item.Get().vt != VT_DISPATCH || !item.Get().pdispVal) continue;
        ComPtr<IRegisteredTask> task;
        Bstr name;
        if (SUCCEEDED(item.Get().pdispVal->QueryInterface(IID_IRegisteredTask, reinterpret_cast<void**>(task.Receive()))) &&
            SUCCEEDED(task->get_Name(name.Receive())))
            names.push_back(name.Text());
    }
    return names;
}

std::optional<std::wstring> SystemTaskScheduler::Register(const std::wstring& name, const std::wstring& xml) {
    Connection* connection = Connect();
    if (!connection) return L"The task scheduler cannot be reached.";
    ComPtr<ITaskFolder> folder;
    HRESULT result = connection->service->GetFolder(Bstr(folder_).Get(), folder.Receive());
    if (IsMissing(result)) {
        ComPtr<ITaskFolder> root;
        Variant inherited;  // the root folder's permissions: administrators only
        result = connection->service->GetFolder(Bstr(L"\\").Get(), root.Receive());
        if (SUCCEEDED(result)) result = root->CreateFolder(Bstr(folder_).Get(), inherited.Get(), folder.Receive());
    }
    if (FAILED(result)) return L"The task folder \"" + folder_ + L"\" cannot be opened.\rError code: " + HresultText(result);
    ComPtr<IRegisteredTask> task;
    Variant system(Bstr(L"SYSTEM")), noPassword, noSecurity;
    result = folder->RegisterTask(Bstr(name).Get(), Bstr(xml).Get(), TASK_CREATE_OR_UPDATE, system.Get(),
                                  noPassword.Get(), TASK_LOGON_SERVICE_ACCOUNT, noSecurity.Get(), task.Receive());
    if (FAILED(result)) return L"The task \"" + name + L"\" was not created.\rError code: " + HresultText(result);
    return std::nullopt;
}

std::optional<std::wstring> SystemTaskScheduler::Delete(const std::wstring& name) {
    Connection* connection = Connect();
    if (!connection) return L"The task scheduler cannot be reached.";
    ComPtr<ITaskFolder> folder;
    HRESULT result = connection->service->GetFolder(Bstr(folder_).Get(), folder.Receive());
    if (SUCCEEDED(result)) result = folder->DeleteTask(Bstr(name).Get(), 0);
    if (FAILED(result)) return L"The task \"" + name + L"\" was not deleted.\rError code: " + HresultText(result);
    return std::nullopt;
}
