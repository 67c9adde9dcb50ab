// The run's progress on the program's taskbar button (ITaskbarList3), where the system has it.
// Every call is silently nothing where it does not.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/win32/win32_handles.h"

struct ITaskbarList3;

namespace kest {

class CTaskbarProgress {
  public:
    enum class State { None, Normal, Paused, Error };

    // Made and destroyed where ITaskbarList3 is known.
    CTaskbarProgress();
    ~CTaskbarProgress();

    // Connects to the taskbar for `window` (again after the shell announces a new button).
    // Needs COM on the calling thread; all later calls come from that thread.
    void Attach(HWND window);
    bool Available() const { return m_list.IsValid(); }

    // Shows `state` and, unless it is None, the position within the range (range 0: nothing).
    void Show(State state, std::uint32_t position, std::uint32_t range);

  private:
    CComInterface<::ITaskbarList3> m_list;
    HWND m_window = nullptr;
};

// The message with which the shell announces the program's taskbar button.
UINT TaskbarButtonCreatedMessage();

}  // namespace kest
