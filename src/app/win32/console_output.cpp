/*
 * Delivers text to the standard output handle the process was given, or failing that to its
 * parent's console. The first write settles the target and later writes reuse it; if none is
 * found, the handle stays invalid and text is dropped without an error.
 */
#include "console_output.h"

#include <algorithm>
#include <vector>

namespace kest {

namespace {

bool IsConsoleHandle(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

void CConsoleOutput::Open() {
    // Set before the search, so that a failed one is not repeated on each write and the Write call
    // below does not enter Open again.
    m_opened = true;
    const HANDLE standard = GetStdHandle(STD_OUTPUT_HANDLE);
    if (standard != nullptr && standard != INVALID_HANDLE_VALUE &&
        GetFileType(standard) != FILE_TYPE_UNKNOWN) {
        m_handle = standard;
        m_isConsole = IsConsoleHandle(standard);
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    m_console.Reset(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    if (!m_console) return;
    m_handle = m_console.Get();
    m_isConsole = true;
    // The console's shell has shown its prompt already, since it does not wait for a program
    // with windows: start on a line of our own.
    Write("\r\n");
}

void CConsoleOutput::Write(const std::string& text) {
    if (!m_opened) Open();
    if (m_handle == INVALID_HANDLE_VALUE || text.empty()) return;
    if (m_isConsole) {
        const int length =
            MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        if (length <= 0) return;
        std::vector<wchar_t> wide(static_cast<std::size_t>(length));
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            length);
        DWORD written = 0;
        WriteConsoleW(m_handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // WriteFile may take fewer bytes than offered, so the loop advances by what was written:
    // 2,500,000 bytes go as 1,048,576, 1,048,576 and 402,848 when each chunk is taken whole. A
    // successful write of zero bytes also ends it, since it would otherwise repeat forever.
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
        if (!WriteFile(m_handle, text.data() + done, chunk, &written, nullptr) || written == 0) {
            return;
        }
        done += written;
    }
}

}  // namespace kest
