// Process and system facts for the native build.
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "kest_version.h"
#include "platform/platform_default.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"
#include "platform/time_format.h"

namespace kest {

namespace {

constexpr unsigned kDefaultCodePage = 1252;

std::mutex g_settingsMutex;
unsigned g_codePage = kDefaultCodePage;
std::string g_moduleFileName;  // empty: the running executable

std::string ExecutablePath() {
    std::vector<char> buffer(256);
    while (true) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

class CPosixSystem : public ISystem {
  public:
    std::string ModuleFileName() override {
        {
            std::lock_guard<std::mutex> lock(g_settingsMutex);
            if (!g_moduleFileName.empty()) return g_moduleFileName;
        }
        const std::string native = ExecutablePath();
        const std::string windows = WindowsPathFromPosix(native);
        return windows.empty() ? native : windows;
    }

    bool ModuleProductVersion(std::uint16_t version[4]) override {
        // The native build carries no version resource; it reports the program's version.
        version[0] = KEST_VERSION_MAJOR;
        version[1] = KEST_VERSION_MINOR;
        version[2] = KEST_VERSION_PATCH;
        version[3] = KEST_VERSION_TWEAK;
        return true;
    }

    std::uint32_t LastError() override { return PosixLastError(); }

    void SetLastErrorCode(std::uint32_t code) override { SetPosixLastError(code); }

    std::string ErrorText(std::uint32_t code) override { return Win32ErrorText(code); }

    void Pause(unsigned milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    std::string FormatLocalTime(const char* format) override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (now == static_cast<std::time_t>(-1) || !::localtime_r(&now, &local)) {
            return std::string();
        }
        return FormatTime(format, local);
    }

    unsigned ActiveCodePage() override {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        return g_codePage;
    }
};

}  // namespace

void SetPosixActiveCodePage(unsigned codePage) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_codePage = codePage;
}

void SetPosixModuleFileName(const std::string& windowsPath) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_moduleFileName = windowsPath;
}

void ResetPosixPlatform() {
    ResetPosixDriveRoots();
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_codePage = kDefaultCodePage;
    g_moduleFileName.clear();
}

ISystem& DefaultSystem() {
    static CPosixSystem system;
    return system;
}

}  // namespace kest
