#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The tasks of one folder of the task scheduler. Errors come back as the
// system's text, for the person to read.
class TaskScheduler {
public:
    virtual ~TaskScheduler() = default;
    // Whether the scheduler takes task definitions (2.0: Windows Vista and
    // later); Windows XP and Server 2003 have only schtasks.
    virtual bool TakesDefinitions() = 0;
    virtual std::vector<std::wstring> TaskNames() = 0;
    // Registers the definition under the name, run by the local system
    // account, replacing a task of that name; the folder is made when
    // missing. Nothing, or why it failed.
    virtual std::optional<std::wstring> Register(const std::wstring& name, const std::wstring& xml) = 0;
    virtual std::optional<std::wstring> Delete(const std::wstring& name) = 0;
};

// The real scheduler of this computer (ITaskService), in the folder given
// ("\\Vantorel"). Lives on one thread, which it keeps in COM while it lives.
class SystemTaskScheduler : public TaskScheduler {
public:
    explicit SystemTaskScheduler(std::wstring folder);
    ~SystemTaskScheduler() override;
    SystemTaskScheduler(const SystemTaskScheduler&) = delete;
    SystemTaskScheduler& operator=(const SystemTaskScheduler&) = delete;

    bool TakesDefinitions() override;
    std::vector<std::wstring> TaskNames() override;
    std::optional<std::wstring> Register(const std::wstring& name, const std::wstring& xml) override;
    std::optional<std::wstring> Delete(const std::wstring& name) override;

private:
    struct Connection;
    // Connects once; nothing when the scheduler cannot be reached.
    Connection* Connect();

    std::wstring folder_;
    std::unique_ptr<Connection> connection_;
    bool tried_ = false;
};
