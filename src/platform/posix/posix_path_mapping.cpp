// Windows paths to native ones, the way Wine maps them.
#include <cctype>
#include <map>
#include <mutex>

#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"

namespace kest {

namespace {

// Held around each use of Drives(), which does no locking itself. The mutex is not recursive, so
// code that holds it must not call DriveRoot() or the functions that change the map.
std::mutex g_drivesMutex;

// Keys are lower-case letters; the functions that take a letter fold it before they look it up or
// store it.
std::map<char, std::string>& Drives() {
    static std::map<char, std::string> drives{{'z', "/"}};
    return drives;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "rest" of a path below a directory: the root's own slash is not doubled.
std::string JoinBelow(const std::string& root, const std::string& rest) {
    // With root "/srv/c" and rest "/a/b" this gives "/srv/c/a/b"; an empty rest gives the root
    // with a final slash.
    std::string joined = root;
    if (joined.empty() || joined.back() != '/') joined += '/';
    std::string::size_type start = 0;
    while (start < rest.size() && IsSeparator(rest[start])) ++start;
    joined += rest.substr(start);
    return joined;
}

std::string WithSlashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

bool DriveRoot(char letter, std::string* root) {
    std::lock_guard<std::mutex> lock(g_drivesMutex);
    // tolower() is undefined for negative values other than EOF, hence the cast to unsigned char.
    auto it = Drives().find(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
    if (it == Drives().end()) return false;
    *root = it->second;
    return true;
}

}  // namespace

void SetPosixDriveRoot(char letter, const std::string& directory) {
    std::lock_guard<std::mutex> lock(g_drivesMutex);
    const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (directory.empty()) {
        Drives().erase(key);
    } else {
        Drives()[key] = directory;
    }
}

void ResetPosixDriveRoots() {
    std::lock_guard<std::mutex> lock(g_drivesMutex);
    Drives() = {{'z', "/"}};
}

bool PosixPathFromWindows(const std::string& path, std::string* native) {
    native->clear();
    if (path.empty()) {
        SetPosixLastError(kErrorPathNotFound);
        return false;
    }
    // "\\server\share\..." and the device forms "\\?\" and "\\.\": no network here.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // This has to come before the test for a single leading separator, which would otherwise
        // take "\\server\share" for a path on Z:.
        SetPosixLastError(kErrorBadNetpath);
        return false;
    }
    std::string root;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        if (!DriveRoot(path[0], &root)) {
            SetPosixLastError(kErrorPathNotFound);
            return false;
        }
        // "D:rel" (relative to the drive's current directory) is taken from the drive's root.
        *native = JoinBelow(root, WithSlashes(path.substr(2)));
        return true;
    }
    if (IsSeparator(path[0])) {
        // Rooted without a drive: the current drive, which is Z: for a native process.
        if (!DriveRoot('z', &root)) {
            SetPosixLastError(kErrorPathNotFound);
            return false;
        }
        *native = JoinBelow(root, WithSlashes(path));
        return true;
    }
    *native = WithSlashes(path);
    return true;
}

// With Z: at "/" and C: at "/srv/c", "/srv/c/a" fits both; C: wins with length 6 against 0, and
// the result is "C:\a".
std::string WindowsPathFromPosix(const std::string& native) {
    if (native.empty() || native[0] != '/') return std::string();
    std::lock_guard<std::mutex> lock(g_drivesMutex);
    char bestLetter = 0;
    std::string::size_type bestLength = 0;
    for (const auto& drive : Drives()) {
        std::string root = drive.second;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        // The character after the root must be a slash, so that "/srv/cd" is not taken to lie
        // below "/srv/c".
        const bool below =
            root == "/" || native == root ||
            (native.compare(0, root.size(), root) == 0 && native[root.size()] == '/');
        // The root "/" counts as length 0, which leaves the path's leading slash in the rest.
        const std::string::size_type length = root == "/" ? 0 : root.size();
        // The first match is taken even at length 0; after that only a longer root wins, so of two
        // equal roots the lower letter stays.
        if (below && (bestLetter == 0 || length > bestLength)) {
            bestLetter = drive.first;
            bestLength = length;
        }
    }
    if (bestLetter == 0) return std::string();
    std::string windows;
    windows += static_cast<char>(std::toupper(static_cast<unsigned char>(bestLetter)));
    windows += ':';
    std::string rest = native.substr(bestLength);
    // The path is the drive's root itself, which is written "C:\" and not "C:".
    if (rest.empty()) rest = "/";
    for (char& c : rest) {
        if (c == '/') c = '\\';
    }
    return windows + rest;
}

}  // namespace kest
