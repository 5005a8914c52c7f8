#include "shell/info_text.h"

#include <array>

const wchar_t kAboutText[] = L"Vantorel V2.02 - Copyright (C) 2026 Orrindale Software. All rights reserved.";

namespace {

struct Product {
    const char* key;
    const wchar_t* name;
    const wchar_t* description;
    const char* address;
};

constexpr std::array<Product, 5> kProducts{{
    {"quillmark", L"Quillmark", L"Bookmarks for every file and folder you use", "https://orrindale.example/quillmark/"},
    {"harbourlog", L"HarbourLog", L"Reads and filters large log files", "https://orrindale.example/harbourlog/"},
    {"driftsync", L"DriftSync", L"Keeps two folders the same, both ways", "https://orrindale.example/driftsync/"},
    {"tessarin", L"Tessarin", L"Finds duplicate files on your drives", "https://orrindale.example/tessarin/"},
    {"lumenpad", L"LumenPad", L"A small, fast text editor", "https://orrindale.example/lumenpad/"},
}};

constexpr char kHelpKey[] = "help";
constexpr char kHelpAddress[] = "https://orrindale.example/vantorel/help/";

bool SameIgnoringAsciiCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

RichBlock Bullet(std::vector<RichRun> runs) { return RichBlock{RichBlockKind::Bullet, std::move(runs)}; }
RichBlock Heading(const wchar_t* text) { return RichBlock{RichBlockKind::Heading, {RichRun{text}}}; }
RichBlock EmptyLine() { return RichBlock{RichBlockKind::Paragraph, {}}; }

}  // namespace

RichDocument BannerDocument() {
    RichDocument banner;
    banner.style.points = 18;
    banner.style.shadow = true;
    banner.style.margin = 4;
    banner.blocks.push_back(RichBlock{RichBlockKind::Paragraph,
                                      {RichRun{L"Welcome to Orrindale's ", true},
                                       RichRun{L"Vantorel", true, RGB(0xff, 0x80, 0x00)}}});
    return banner;
}

RichDocument InfoDocument() {
    RichDocument info;
    info.blocks.push_back(Heading(L"This program lets you:"));
    info.blocks.push_back(Bullet({RichRun{L"Copy all your files - even if they are locked by Windows"}}));
    info.blocks.push_back(Bullet({RichRun{L"transfer you entire drive, file by file, to another drive"}}));
    info.blocks.push_back(Bullet({RichRun{L"run Vantorel in "}, RichRun{L"batch", false, kRichDefaultColour, kHelpKey},
                                  RichRun{L" mode, e.g.: vantorel c:\\*.* d:\\ /s"}}));
    info.blocks.push_back(EmptyLine());
    info.blocks.push_back(RichBlock{
        RichBlockKind::Paragraph,
        {RichRun{L"Vantorel uses Microsoft's Volume Shadow Services (VSS), allowing you to create temporary "
                 L"\"shadows\" of your drive even if it is currently in use. See our "},
         RichRun{L"help", false, kRichDefaultColour, kHelpKey}, RichRun{L" page."}}});
    info.blocks.push_back(EmptyLine());
    info.blocks.push_back(Heading(L"Check out our other products:"));
    for (const Product& product : kProducts) {
        info.blocks.push_back(Bullet({RichRun{product.name, false, kRichDefaultColour, product.key},
                                      RichRun{std::wstring(L"\t") + product.description}}));
    }
    return info;
}

std::optional<std::string> AnchorAddress(const std::string& key) {
    for (const Product& product : kProducts) {
        if (SameIgnoringAsciiCase(key, product.key)) return product.address;
    }
    if (SameIgnoringAsciiCase(key, kHelpKey)) return std::string(kHelpAddress);
    return std::nullopt;
}
