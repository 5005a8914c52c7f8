#pragma once
#include <optional>
#include <string>

#include "win32/rich_text.h"

// The banner above the window and the info panel below it, with their links.
RichDocument BannerDocument();
RichDocument InfoDocument();

// The web page of a link key, matched ignoring the case of ASCII letters:
// the product keys first, "help" last. Nothing for any other key.
std::optional<std::string> AnchorAddress(const std::string& key);

// The About text: product, version and copyright notice on one line.
extern const wchar_t kAboutText[];
