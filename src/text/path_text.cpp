/*
 * Takes paths apart and classifies them as text alone, without asking the file system. Where a
 * trail byte could pass for a separator or a letter, the functions walk the text by the code page
 * in force at the call. The level functions expect a path that ends in a backslash.
 */
#include "text/path_text.h"

#include "text/mbcs_search.h"

namespace kest {

bool EndsWithBackslash(const std::string& path) {
    if (path.empty()) return false;
    const CMbcsSearch search = CMbcsSearch::Active();
    if (!search.IsDoubleByte()) return path.back() == '\\';
    // A trail byte 0x5C at the end is not found by FindLast, so its result is then an earlier
    // index or npos, neither of which equals the last index.
    return search.FindLast(path, '\\') == path.size() - 1;
}

std::string BaseNameOfPath(const std::string& path) {
    const CMbcsSearch search = CMbcsSearch::Active();
    std::size_t nameStart = 0;
    std::size_t lastDot = std::string::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(path[i]);
        if (search.IsLeadByte(byte) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (byte == '\\' || byte == '/' || byte == ':') {
            nameStart = i + 1;
            // A dot in a folder's name must not cut the file name: "C:\v1.2\setup" gives "setup".
            // This also keeps lastDot from lying before nameStart.
            lastDot = std::string::npos;
        } else if (byte == '.') {
            lastDot = i;
        }
    }
    const std::size_t nameEnd = lastDot == std::string::npos ? path.size() : lastDot;
    return path.substr(nameStart, nameEnd - nameStart);
}

bool IsFullyQualifiedPath(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
        const char drive = path[0];
        return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    }
    if (path.size() < 3 || path[0] != '\\' || path[1] != '\\') return false;
    const CMbcsSearch search = CMbcsSearch::Active();
    const std::size_t serverEnd = search.Find(path, 2, '\\');
    // A backslash straight after the first two means an empty server name.
    if (serverEnd == CMbcsSearch::npos || serverEnd == 2) return false;
    const std::string server = path.substr(2, serverEnd - 2);
    if (server == "?" || server == ".") return false;
    std::size_t shareEnd = search.Find(path, serverEnd + 1, '\\');
    if (shareEnd == CMbcsSearch::npos) shareEnd = path.size();
    // For "\\srv\" serverEnd is 5 and shareEnd 6, so the share is empty and the path is refused.
    return shareEnd > serverEnd + 1;
}

std::string FolderOfPath(const std::string& path) {
    const std::size_t backslash = CMbcsSearch::Active().FindLast(path, '\\');
    return backslash == CMbcsSearch::npos ? std::string() : path.substr(0, backslash + 1);
}

// Tests only the length and the colon; the closing backslash is the caller's part.
bool IsDriveRoot(const std::string& level) { return level.size() == 3 && level[1] == ':'; }

std::string FolderOfLevel(const std::string& level) {
    if (IsDriveRoot(level)) return std::string();
    // Without its last backslash "C:\a\b\" becomes "C:\a\b", whose folder is "C:\a\"; with it, the
    // level would be its own folder.
    const std::string folder = FolderOfPath(level.substr(0, level.size() - 1));
    return folder.empty() ? std::string(".\\") : folder;
}

std::string UpperAscii(const std::string& text) {
    const CMbcsSearch search = CMbcsSearch::Active();
    std::string upper = text;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(upper[i]);
        if (search.IsLeadByte(c)) {
            // Steps over the trail byte, which may have the value of a small letter.
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            upper[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

bool IsReservedDeviceName(const std::string& name) {
    // Cuts at the first dot or colon, so "nul.tar.gz" is tested as "NUL"; without either the whole
    // name is tested.
    std::string base = UpperAscii(name.substr(0, name.find_first_of(".:")));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (base == device) return true;
    }
    // Exactly one digit from 1 to 9 may follow: "COM1" is a device, "COM0" and "COM10" are not.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace kest
