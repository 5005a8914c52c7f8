#pragma once
#include <string>

#include "shell/nightly_task.h"

// The task scheduler's definition of the task (its XML, schema 1.2: Windows
// Vista and later): a calendar trigger at the task's time on every day or on
// its weekdays, run as the local system account with the highest rights,
// started when available after a missed start, one instance at a time,
// stopped after the time limit.
std::wstring TaskXml(const NightlyTask& task);

// Text for an XML element or attribute: & < > " ' written as entities.
std::wstring XmlEscaped(const std::wstring& text);
