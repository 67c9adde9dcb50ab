// The taskbar button's progress on this system: a window of the program's kind gets it, and
// every state the progress window uses can be shown on it.
#include "taskbar_progress.h"

#include <gtest/gtest.h>

#include "com_apartment.h"

namespace kest {

TEST(TaskbarProgress, AttachesToAnApplicationWindowAndShowsEveryState) {
    CComApartment com;
    HWND window = CreateWindowExA(WS_EX_APPWINDOW, "STATIC", "taskbar test", WS_OVERLAPPEDWINDOW, 0,
                                  0, 100, 50, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    {
        CTaskbarProgress taskbar;
        taskbar.Attach(window);
        EXPECT_TRUE(taskbar.Available()) << "the system offers no taskbar list";
        using State = CTaskbarProgress::State;
        for (State state : {State::Normal, State::Paused, State::Error, State::None})
            taskbar.Show(state, 1, 3);
    }
    DestroyWindow(window);
}

}  // namespace kest
