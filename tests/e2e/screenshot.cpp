#include "screenshot.h"

#include "gui_driver.h"

namespace kest {

namespace e2e {

namespace {

// The host's path as a Windows program under Wine reaches it (drive Z: is the root).
std::string WinePath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace

bool SaveScreenshot(HWND window, const std::string& unixDirectory, const std::string& name) {
    Sleep(300);  // let the window finish painting
    return SaveWindowPicture(window, WinePath(unixDirectory + "/" + name + ".bmp"));
}

}  // namespace e2e

}  // namespace kest
