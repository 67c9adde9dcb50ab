/*
 * Finds and operates another process's dialogs through window messages, and copies their pixels
 * off the screen. The functions that wait for a window all poll DialogsOf, differ in the test they
 * put on each window it returns, and give null when the time runs out. Messages that need an
 * answer are sent with a time limit, so a hung program cannot block the caller for good. Clicks
 * and closes are posted and return at once, so the caller has to wait for their effect before
 * relying on it.
 */
#include "gui_driver.h"

#include <cstdio>
#include <cstring>

namespace kest {

namespace e2e {

namespace {

// The limit for one message, not for one call: WindowText sends two, so it can take twice as long.
constexpr UINT kMessageTimeoutMs = 5000;

// Borrows the caller's caption and vector, which works because EnumWindows calls back only until
// it returns.
struct CEnumContext {
    DWORD processId;
    const std::string* caption;
    std::vector<HWND>* found;
};

// Returns TRUE on every path, since FALSE would end the enumeration before later windows are seen.
BOOL CALLBACK CollectDialog(HWND window, LPARAM data) {
    auto* context = reinterpret_cast<CEnumContext*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != context->processId || !IsWindowVisible(window)) return TRUE;
    char className[64] = {};
    GetClassNameA(window, className, sizeof(className));
    if (std::strcmp(className, "#32770") != 0) return TRUE;
    // Comes last because it sends messages to the window, which the earlier tests spare for other
    // processes. A dialog that does not answer yields an empty text and so misses a non-empty
    // caption.
    if (!context->caption->empty() && WindowText(window) != *context->caption) return TRUE;
    context->found->push_back(window);
    return TRUE;
}

}  // namespace

// Without a successful Start both handles are null and nothing happens here.
CProcess::~CProcess() {
    if (m_info.hProcess) {
        DWORD code = 0;
        if (GetExitCodeProcess(m_info.hProcess, &code) && code == STILL_ACTIVE) {
            TerminateProcess(m_info.hProcess, 99);
            // TerminateProcess can return before the process is gone, so this gives it time to
            // end.
            WaitForSingleObject(m_info.hProcess, 5000);
        }
        CloseHandle(m_info.hProcess);
    }
    if (m_info.hThread) CloseHandle(m_info.hThread);
}

bool CProcess::Start(const std::string& commandLine, const std::string& directory) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // CreateProcessA takes a writable, null-terminated buffer, so the const string is copied.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &m_info))
        return false;
    // The result is ignored: running out of time here does not count as a failed start, and
    // callers poll for the windows they need.
    WaitForInputIdle(m_info.hProcess, 10000);
    return true;
}

bool CProcess::WaitForExit(DWORD timeoutMs, DWORD& exitCode) {
    if (WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(m_info.hProcess, &exitCode) != 0;
}

// A zero timeout makes the wait a plain query of the process's state.
bool CProcess::Running() { return WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }

std::vector<HWND> DialogsOf(DWORD processId, const std::string& caption) {
    std::vector<HWND> found;
    CEnumContext context{processId, &caption, &found};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&context));
    return found;
}

HWND WaitForWindow(DWORD processId, bool (*match)(HWND window, const void* data), const void* data,
                   DWORD timeoutMs) {
    HWND result = nullptr;
    // The returned bool is not needed, as a null result says the same. The condition runs before
    // the clock is checked, so even a timeout of 0 looks once.
    WaitUntil(
        [&] {
            for (HWND window : DialogsOf(processId)) {
                if (match(window, data)) {
                    result = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return result;
}

HWND WaitForDialog(DWORD processId, const std::string& caption, DWORD timeoutMs,
                   bool mustBeEnabled) {
    HWND result = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : DialogsOf(processId, caption)) {
                if (!mustBeEnabled || IsWindowEnabled(window)) {
                    result = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return result;
}

HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs, HWND except) {
    HWND result = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : DialogsOf(processId)) {
                // Other dialogs can have a control with this id too, so a caller that knows of one
                // passes it as `except`.
                if (window != except && GetDlgItem(window, 0xFFFF)) {
                    result = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return result;
}

// Sends the messages itself because GetWindowText cannot read a control's text in another process.
// An empty result means either no text or no answer in time.
std::string WindowText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                             &length))
        return std::string();
    // The length leaves out the terminator: "Ready" gives 5, needs 6 bytes, and `copied` comes
    // back as 5.
    std::vector<char> buffer(length + 1);
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(),
                             reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG,
                             kMessageTimeoutMs, &copied))
        return std::string();
    return std::string(buffer.data(), copied);
}

std::string ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

// True means only that the message was answered in time; the control's own reply in `result` is
// not looked at.
bool SetItemText(HWND dialog, int id, const std::string& text) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(GetDlgItem(dialog, id), WM_SETTEXT, 0,
                               reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                               kMessageTimeoutMs, &result) != 0;
}

std::string MessageBoxText(HWND box) { return ItemText(box, 0xFFFF); }

void Click(HWND dialog, int buttonId) {
    PostMessageA(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
}

void Close(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

bool SaveWindowPicture(HWND window, const std::string& path) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) return false;
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The bitmap owns the memory behind `bits`, so it may be deleted only after the file is
    // written.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != 0;
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, old);
        // GDI may batch its drawing; the flush completes the copy before `bits` is read directly.
        GdiFlush();
    }
    if (ok) {
        // BMP rows are padded to a multiple of 4 bytes: a width of 101 needs 303, and (303 + 3) &
        // ~3 gives 304.
        DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
        DWORD imageSize = stride * static_cast<DWORD>(height);
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;  // "BM"
        file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
        file.bfSize = file.bfOffBits + imageSize;
        FILE* out = std::fopen(path.c_str(), "wb");
        ok = out && std::fwrite(&file, sizeof(file), 1, out) == 1 &&
             std::fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, out) == 1 &&
             std::fwrite(bits, imageSize, 1, out) == 1;
        // fclose stands first so that the file is closed even after a failed write, and an error
        // while flushing also counts.
        if (out) ok = std::fclose(out) == 0 && ok;
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

}  // namespace e2e

}  // namespace kest
