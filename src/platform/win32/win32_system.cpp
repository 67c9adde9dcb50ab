// Process and system facts through Win32.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/platform_default.h"
#include "platform/time_format.h"
#include "platform/win32/win32_event_log.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_long_path.h"
#include "platform/win32/win32_result.h"
#include "platform/win32/win32_session.h"
#include "platform/win32/win32_session_facts.h"

namespace kest {

namespace {

// The start of a VS_VERSIONINFO block: its header, the key L"VS_VERSION_INFO" with its zero,
// then padding to a 32-bit boundary and the VS_FIXEDFILEINFO.
constexpr size_t kVersionHeaderSize = 3 * sizeof(WORD);
// The size of the literal counts its terminating zero: 16 UTF-16 units of 2 bytes, 32 bytes in
// all.
constexpr size_t kVersionKeyBytes = sizeof(L"VS_VERSION_INFO");
// Adding 3 and clearing the low two bits rounds up to a multiple of 4: the header's 6 bytes and
// the key's 32 make 38, so the fixed info starts at byte 40.
constexpr size_t kFixedInfoOffset = (kVersionHeaderSize + kVersionKeyBytes + 3) & ~size_t{3};

// Checks that the block can hold the fixed info before reading anything from it, and copies fields
// out with memcpy, so `block` needs no particular alignment. `info` is filled before its signature
// is compared, so a caller may use it only when this returns true.
bool ReadFixedFileInfo(const BYTE* block, size_t blockSize, VS_FIXEDFILEINFO* info) {
    if (blockSize < kFixedInfoOffset + sizeof(VS_FIXEDFILEINFO)) return false;
    WORD length = 0;
    WORD valueLength = 0;
    std::memcpy(&length, block, sizeof length);
    std::memcpy(&valueLength, block + sizeof(WORD), sizeof valueLength);
    // The block states its own length, which must neither run past the resource nor end before the
    // fixed info does: 40 bytes plus the structure's 52, so at least 92.
    if (length > blockSize || length < kFixedInfoOffset + sizeof(VS_FIXEDFILEINFO) ||
        valueLength < sizeof(VS_FIXEDFILEINFO)) {
        return false;
    }
    if (std::memcmp(block + kVersionHeaderSize, L"VS_VERSION_INFO", kVersionKeyBytes) != 0) {
        return false;
    }
    std::memcpy(info, block + kFixedInfoOffset, sizeof *info);
    return info->dwSignature == 0xFEEF04BD;
}

// Holds no state of its own: the version, message, module name and time calls are worked out here,
// while the session, account and event log calls are forwarded to the Win32 functions.
class CWin32System : public ISystem {
  public:
    void Pause(unsigned milliseconds) override { Sleep(milliseconds); }

    bool AnsiToWide(const std::string& ansi, std::u16string& wide) override {
        std::wstring converted;
        wide.clear();
        if (!WideFromAnsiExact(ansi, converted)) return false;
        // Both wchar_t and char16_t are 16 bits wide on Windows, so copying unit by unit keeps
        // surrogate pairs whole. On failure `wide` stays empty, having been cleared first.
        wide.assign(converted.begin(), converted.end());
        return true;
    }

    bool WideToAnsi(const std::u16string& wide, std::string& ansi) override {
        return AnsiFromWideExact(std::wstring(wide.begin(), wide.end()), ansi);
    }

    std::string ModuleFileName() override {
        // Grow the buffer until the whole name fits: a truncated name would give a wrong base
        // name.
        std::vector<char> buffer(MAX_PATH);
        // Sizes double from 260, so the last one tried is 33280; the next, 66560, is over the
        // limit and the result is an empty string.
        while (buffer.size() <= 64 * 1024) {
            const DWORD length =
                GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (length == 0) return std::string();
            // A truncated name returns the full buffer size, so only a length below it proves that
            // the name fitted.
            if (length < buffer.size()) return std::string(buffer.data(), length);
            buffer.resize(buffer.size() * 2);
        }
        return std::string();
    }

    // Reads the version resource of the process's executable; `version` is written only once every
    // check has passed.
    bool ModuleProductVersion(std::uint16_t version[4]) override {
        HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(1), RT_VERSION);
        if (!resource) return false;
        const DWORD size = SizeofResource(nullptr, resource);
        HGLOBAL loaded = LoadResource(nullptr, resource);
        if (!loaded) return false;
        const auto* block = static_cast<const BYTE*>(LockResource(loaded));
        VS_FIXEDFILEINFO info;
        if (!block || !ReadFixedFileInfo(block, size, &info)) return false;
        // Each DWORD packs two parts, the high word first: 0x00020005 gives 2 and then 5.
        version[0] = HIWORD(info.dwProductVersionMS);
        version[1] = LOWORD(info.dwProductVersionMS);
        version[2] = HIWORD(info.dwProductVersionLS);
        version[3] = LOWORD(info.dwProductVersionLS);
        return true;
    }

    std::string ErrorText(std::uint32_t code) override {
        CLocalBuffer text;
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to its own allocation,
        // hence the cast of the pointer's address. Inserts are ignored because no arguments are
        // passed for placeholders such as %1.
        const DWORD length =
            FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                           reinterpret_cast<LPSTR>(text.Out()), 0, nullptr);
        if (length == 0 || !text.Get()) return std::string();
        return std::string(text.Get(), length);
    }

    std::string FormatLocalTime(const char* format) override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (now == static_cast<std::time_t>(-1) || localtime_s(&local, &now) != 0) {
            return std::string();
        }
        return FormatTime(format, local);
    }

    std::string LocalTimestamp() override {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        // Four-digit years give 23 characters and the terminating zero, which leaves room to
        // spare.
        char text[32];
        std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", now.wYear,
                      now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
        return text;
    }

    unsigned ActiveCodePage() override { return GetACP(); }

    bool ExpandEnvironment(const std::string& text, std::string& expanded) override {
        return Win32ExpandEnvironment(text, expanded);
    }

    std::string TempDirectory() override { return Win32TempDirectory(); }

    CLockAttempt TakeNamedLock(const std::string& name) override {
        return Win32TakeNamedLock(name);
    }

    std::string AccountName() override { return Win32AccountName(); }

    std::string OperatingSystemVersion() override { return Win32OperatingSystemVersion(); }

    std::string CurrentDirectory() override { return Win32CurrentDirectory(); }

    CResult ChangeCurrentDirectory(const std::string& path) override {
        // The call is evaluated before Win32Result runs, so the last error read there is the one
        // it left.
        return Win32Result(Win32ChangeCurrentDirectory(path), "SetCurrentDirectory");
    }

    bool HasInteractiveDesktop() override { return Win32HasInteractiveDesktop(); }

    bool ReportApplicationEvent(const std::string& source, CEventType type, std::uint32_t eventId,
                                const std::string& text) override {
        return Win32ReportApplicationEvent(source, type, eventId, text);
    }
};

}  // namespace

ISystem& DefaultSystem() {
    // Constructed on the first call and shared by every later one, so callers must not delete it.
    static CWin32System system;
    return system;
}

}  // namespace kest
