/*
 * Lists a folder's entries and examines a single source file. ListFolder works directly on dirent
 * and stat, while ProbeSourceFile goes through Files(). Both return false on failure and leave the
 * cause in their last argument.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "folder_listing.h"
#include "platform/platform.h"

namespace kest {

bool ListFolder(const std::string& folder, std::vector<CFolderEntry>& entries,
                std::string& reason) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) {
        reason = std::strerror(errno);
        return false;
    }
    // readdir returns null both at the end and on an error, so errno must be zero before each call
    // to tell them apart; a stat that failed on a dangling link would otherwise pass for a listing
    // error.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        const std::string path = folder + "/" + name;
        // A link counts as what it points to, as it would when copied.
        const bool isDirectory = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        entries.push_back({name, isDirectory});
        errno = 0;
    }
    if (errno != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

// Through the platform's file calls, as the native install run makes them.
bool ProbeSourceFile(const std::string& folder, const std::string& name, CSourceFileInfo& info,
                     CSystemError& error) {
    const std::string path = folder + name;
    CPathInfo pathInfo;
    const CResult queried = Files().QueryPath(path, pathInfo);
    if (!queried) {
        error = queried.Error();
        return false;
    }
    info.isDirectory = pathInfo.isDirectory;
    info.size = pathInfo.size;
    // A folder succeeds without the read probe, so the caller has to look at isDirectory.
    if (info.isDirectory) return true;
    const CResult probed = Files().ProbeAccess(path, CAccessProbe::ReadSource);
    if (!probed) error = probed.Error();
    return static_cast<bool>(probed);
}

}  // namespace kest
