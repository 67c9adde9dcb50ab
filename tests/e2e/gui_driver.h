// Drives another process's windows the way a user would, for the end-to-end tests: starts a
// program, finds its windows, reads and types text, clicks, dismisses boxes, and takes pictures.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kest {

namespace e2e {

// A started program, ended (and its handles closed) when the object goes.
class CProcess {
  public:
    CProcess() = default;
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // CreateProcessA of `commandLine` with `directory` as the current directory.
    bool Start(const std::string& commandLine, const std::string& directory);
    DWORD Id() const { return m_info.dwProcessId; }
    // Waits for the end; false on timeout. `exitCode` receives the process's exit code.
    bool WaitForExit(DWORD timeoutMs, DWORD& exitCode);
    bool Running();

  private:
    PROCESS_INFORMATION m_info = {};
};

// Polls (20 ms) until a visible top-level dialog (#32770) of the process satisfies `match`.
HWND WaitForWindow(DWORD processId, bool (*match)(HWND window, const void* data), const void* data,
                   DWORD timeoutMs);

// Top-level visible dialog windows (#32770) of a process, optionally with a given caption.
std::vector<HWND> DialogsOf(DWORD processId, const std::string& caption = std::string());

// Polls (20 ms) until a visible dialog of the process with `caption` is found and enabled
// (enabled = no box of its own is open over it; pass false to accept a disabled one).
HWND WaitForDialog(DWORD processId, const std::string& caption, DWORD timeoutMs,
                   bool mustBeEnabled = true);
// Polls until a message box of the process appears: a dialog that has the static 0xFFFF and
// is not `except`.
HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs, HWND except = nullptr);

std::string WindowText(HWND window);
std::string ItemText(HWND dialog, int id);
bool SetItemText(HWND dialog, int id, const std::string& text);
// A message box's text (its static control 0xFFFF).
std::string MessageBoxText(HWND box);
// Clicks a button by posting BM_CLICK (a send would block while the click opens a modal box).
void Click(HWND dialog, int buttonId);
// Asks a window to close as its close box would.
void Close(HWND window);

// Polls `condition` every 20 ms until it is true or the time is up.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(20);
    }
}

// Saves what the screen shows of `window` as a 24-bit BMP file.
bool SaveWindowPicture(HWND window, const std::string& path);

}  // namespace e2e

}  // namespace kest
