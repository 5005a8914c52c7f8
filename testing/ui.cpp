#include "testing/ui.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>

#include "testing/paths.h"

namespace {
std::map<UINT_PTR, ModalStep*>& Steps() {
    static std::map<UINT_PTR, ModalStep*> steps;
    return steps;
}

uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBigEndian(out, Crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}
}  // namespace

ModalStep::ModalStep(std::function<bool()> step, int attempts) : step_(std::move(step)), attemptsLeft_(attempts) {
    timer_ = SetTimer(nullptr, 0, 20, &ModalStep::OnTimer);
    Steps()[timer_] = this;
}

ModalStep::~ModalStep() {
    Steps().erase(timer_);
    KillTimer(nullptr, timer_);
}

void CALLBACK ModalStep::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto found = Steps().find(id);
    if (found == Steps().end()) return;
    ModalStep* self = found->second;
    if (self->done_) return;
    if (--self->attemptsLeft_ < 0 || self->step_()) {
        self->done_ = true;
        KillTimer(nullptr, id);
    }
}

void PumpMessages(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

namespace {
struct ThreadWindowSearch {
    const wchar_t* className;
    HWND found;
};

// A named function, not a lambda: the 32-bit build needs the callback's stdcall.
BOOL CALLBACK FindVisibleOfClass(HWND hwnd, LPARAM data) {
    auto* s = reinterpret_cast<ThreadWindowSearch*>(data);
    wchar_t name[128] = {};
    GetClassNameW(hwnd, name, 128);
    if (IsWindowVisible(hwnd) && lstrcmpiW(name, s->className) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND FindThreadWindow(const wchar_t* className) {
    ThreadWindowSearch search{className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &FindVisibleOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className) {
    std::vector<HWND> result;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[128] = {};
        GetClassNameW(child, name, 128);
        if (lstrcmpiW(name, className) == 0) result.push_back(child);
    }
    return result;
}

std::wstring TextOf(HWND hwnd) {
    wchar_t buffer[1024] = {};
    SendMessageW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::string EncodePng(int width, int height, const std::vector<unsigned char>& rgb) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<size_t>(y) * width * 3,
                   static_cast<size_t>(width) * 3);
    }
    // zlib stream of stored blocks: no compression needed for a test picture.
    std::string zlib("\x78\x01", 2);
    size_t pos = 0;
    do {
        size_t size = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + size == raw.size();
        zlib += static_cast<char>(last ? 1 : 0);
        zlib += static_cast<char>(size & 0xff);
        zlib += static_cast<char>(size >> 8);
        zlib += static_cast<char>(~size & 0xff);
        zlib += static_cast<char>((~size >> 8) & 0xff);
        zlib.append(raw, pos, size);
        pos += size;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(zlib, (b << 16) | a);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", "");
    return png;
}

std::wstring SaveWindowPicture(HWND hwnd, const std::wstring& fileName) {
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) return {};

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
    GdiFlush();
    const int stride = (width * 3 + 3) & ~3;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const unsigned char*>(bits) + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            size_t out = (static_cast<size_t>(y) * width + x) * 3;
            rgb[out] = row[x * 3 + 2];
            rgb[out + 1] = row[x * 3 + 1];
            rgb[out + 2] = row[x * 3];
        }
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    std::wstring folder = L".";
    if (const wchar_t* artifacts = _wgetenv(L"VANTOREL_ARTIFACTS"); artifacts && *artifacts) {
        folder = WindowsPathOf(std::wstring(artifacts));
    }
    std::wstring path = folder + L"\\" + fileName;
    std::ofstream out(path.c_str(), std::ios::binary);
    if (!out) return {};
    std::string png = EncodePng(width, height, rgb);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    return out ? path : std::wstring();
}
