// Pictures of windows for a person to look at after the GUI tests.
#pragma once

#include <windows.h>

#include <string>

namespace kest {

namespace e2e {

// Saves what the screen shows of `window` as <directory>/<name>.bmp (the test script turns it
// into a PNG). A grab from the screen's device context shows what Wine composed, overlapping
// boxes included; an X root-window grab shows such boxes black under Xvfb without a window
// manager. `unixDirectory` is the folder as the host names it.
bool SaveScreenshot(HWND window, const std::string& unixDirectory, const std::string& name);

}  // namespace e2e

}  // namespace kest
