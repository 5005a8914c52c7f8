#pragma once
#include <functional>
#include <string>

// Receives the status texts of a job; may be empty, callees check before calling.
using StatusCallback = std::function<void(const std::wstring&)>;
