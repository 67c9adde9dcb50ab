// Process and system facts for the native build.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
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

// Guards the two settings below, which can be changed while other threads read them.
std::mutex g_settingsMutex;
unsigned g_codePage = kDefaultCodePage;
std::string g_moduleFileName;  // empty: the running executable

// Finds the executable through its /proc link; empty when the link cannot be read.
std::string ExecutablePath() {
    std::vector<char> buffer(256);
    while (true) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        // readlink() cuts a long target without an error and adds no terminating zero. A
        // completely filled buffer may therefore hold a cut path: a result of 256 bytes in 256 is
        // read again with 512.
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// An open lock file; closing it drops its flock().
struct CLockFile : INamedLock {
    CLockFile() = default;
    ~CLockFile() override {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    CLockFile(const CLockFile&) = delete;
    CLockFile& operator=(const CLockFile&) = delete;
    int fd = -1;
};

class CPosixSystem : public ISystem {
  public:
    // A name that was set wins over the real one. The settings lock ends with the inner block, so
    // it is not held while the link is read and the drive map takes its own lock.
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
        version[3] = KEST_VERSION_BUILD;
        return true;
    }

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

    // Seconds and milliseconds come from one reading of the clock, so they belong to the same
    // instant even when a second is just ending.
    std::string LocalTimestamp() override {
        timespec now{};
        std::tm local{};
        if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || !::localtime_r(&now.tv_sec, &local)) {
            return std::string();
        }
        const std::string seconds = FormatTime("%Y-%m-%dT%H:%M:%S", local);
        char milliseconds[24];
        // The division truncates, so the value stays within 0 to 999: 45678901 ns gives ".045",
        // and 999999999 ns gives ".999" without running over into the next second.
        std::snprintf(milliseconds, sizeof milliseconds, ".%03ld", now.tv_nsec / 1000000);
        return seconds + milliseconds;
    }

    unsigned ActiveCodePage() override {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        return g_codePage;
    }

    // %NAME% from the environment, read as Windows reads it: from each % to the next; a name
    // that is not set stays as written with both its %, and a lone % stays.
    bool ExpandEnvironment(const std::string& text, std::string& expanded) override {
        // The result is cleared before the text is read, so the two must not be the same string.
        expanded.clear();
        std::size_t from = 0;
        while (from < text.size()) {
            const std::size_t open = text.find('%', from);
            const std::size_t close =
                open == std::string::npos ? std::string::npos : text.find('%', open + 1);
            // No closing % is left; the append after the loop copies the remainder as written.
            if (close == std::string::npos) break;
            expanded.append(text, from, open - from);
            const std::string name = text.substr(open + 1, close - open - 1);
            // "%%" has an empty name and goes the way of an unset one, so both signs stay. A
            // variable that is set but empty is found, and its reference vanishes.
            const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
            if (value) {
                expanded += value;
            } else {
                // With X unset, "a%X%b%" has open 1 and close 3, so the three characters "%X%" are
                // copied. The scan goes on at 4, finds no pair in "b%", and the text comes out
                // unchanged.
                expanded.append(text, open, close - open + 1);
            }
            // The closing % is used up here and cannot open the next name.
            from = close + 1;
        }
        expanded.append(text, from, std::string::npos);
        return true;
    }

    // The native path, which the file calls here take as it is, and so does the C runtime
    // that writes the log file.
    std::string TempDirectory() override {
        const char* tmp = std::getenv("TMPDIR");
        // A TMPDIR that is set but empty counts as unset.
        std::string native = tmp && *tmp ? tmp : "/tmp";
        if (native.back() != '/') native += '/';
        return native;
    }

    // A lock file in the temporary folder, locked with flock(): the lock goes with the process.
    CLockAttempt TakeNamedLock(const std::string& name) override {
        CLockAttempt attempt;
        std::string file;
        // Separators are replaced so that the name stays a single file in the folder: "a\b"
        // becomes "a_b.lock".
        for (char c : name) file += (c == '\\' || c == '/') ? '_' : c;
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + file + ".lock";
        auto lockFile = std::make_unique<CLockFile>();
        // An existing file is opened as it is, since only the lock on it counts, not its presence.
        // O_CLOEXEC keeps the descriptor from programs started later, which would otherwise hold
        // the lock on after this process has closed it.
        lockFile->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lockFile->fd < 0) {
            attempt.error = CSystemError{Win32ErrorFromErrno(errno), "CreateMutex"};
            return attempt;
        }
        // LOCK_NB makes this return at once instead of waiting. flock() belongs to the open file,
        // and each call opens its own, so a second attempt within this process also finds the lock
        // held.
        if (::flock(lockFile->fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (err == EWOULDBLOCK) {
                attempt.result = CLockResult::HeldElsewhere;
            } else {
                attempt.error = CSystemError{Win32ErrorFromErrno(err), "WaitForSingleObject"};
            }
            return attempt;
        }
        attempt.result = CLockResult::Taken;
        // The lock now lives as long as the returned object. On the earlier returns lockFile still
        // owns the descriptor and closes it.
        attempt.lock = std::move(lockFile);
        return attempt;
    }

    std::string AccountName() override {
        // The entry lies in storage that a later lookup may overwrite, so the name is returned as
        // a copy. The effective user counts, not the one who started the process.
        const passwd* entry = ::getpwuid(::geteuid());
        return entry && entry->pw_name ? entry->pw_name : std::string();
    }

    std::string OperatingSystemVersion() override {
        utsname name{};
        if (::uname(&name) != 0) return std::string();
        return std::string(name.sysname) + " " + name.release;
    }

    // In its Windows form through the mapped drives ("Z:\\tmp\\x\\"); the native path, ending
    // in "/", when no drive holds it.
    std::string CurrentDirectory() override {
        std::vector<char> buffer(256);
        while (!::getcwd(buffer.data(), buffer.size())) {
            // ERANGE means only that the buffer is too small; it is doubled and the call repeated.
            if (errno != ERANGE) return std::string();
            buffer.resize(buffer.size() * 2);
        }
        const std::string native = buffer.data();
        std::string path = WindowsPathFromPosix(native);
        if (path.empty()) path = native;
        // A mapped path starts with a drive letter and a native one with "/", so equality tells
        // that no drive was found.
        const char separator = path == native ? '/' : '\\';
        // The root already ends in its separator: "/" becomes "Z:\" and gets no second one, while
        // "Z:\tmp" becomes "Z:\tmp\".
        if (path.empty() || path.back() != separator) path += separator;
        return path;
    }

    CResult ChangeCurrentDirectory(const std::string& path) override {
        std::string native;
        // The mapping leaves its reason in the thread's last error, while chdir() below leaves its
        // own in errno; hence the two ways of building the failure.
        if (!PosixPathFromWindows(path, &native)) {
            return PosixResult(false, "SetCurrentDirectory");
        }
        if (::chdir(native.c_str()) == 0) return CResult();
        return CResult::Failure(Win32ErrorFromErrno(errno), "SetCurrentDirectory");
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
    // Done before the settings lock is taken, so the two mutexes are not held together.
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
