// How the install run reaches its window. Implemented by the Win32 progress window, the headless
// runner of the unattended mode, and the tests' recorder.
#pragma once

#include <cstdint>
#include <string>

class IInstallWindow {
  public:
    virtual ~IInstallWindow() = default;

    // Posts one of the five status messages (PostMessageA). For the three task messages wParam
    // is a char[] from new[] holding one line ending in CR LF; on success it belongs to the
    // window, which frees it with delete[]. False when the post failed: the caller still owns it.
    virtual bool Post(unsigned message, std::uintptr_t wParam) = 0;

    // Shows an error box (OK, error icon) owned by the window; returns when it is closed.
    virtual void ShowErrorBox(const std::string& text) = 0;

    // Asks the user to confirm or change a group's destination (the destination dialog).
    // True with `chosen` (ending in a backslash) on OK; false when the user cancelled.
    virtual bool AskDestination(const std::string& groupName, const std::string& proposed,
                                std::string& chosen) = 0;

    // True once the user has asked to stop the installation; the run then stops at the next
    // safe point (between two files) as if cancelled.
    virtual bool StopRequested() = 0;
};
