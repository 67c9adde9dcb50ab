#include "paths/path_rules.h"

#include <vector>

#include "platform/platform.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices in every folder, with any extension and
// with trailing blanks.
bool IsDeviceName(const std::string& level) {
    std::string base = PathKey(level.substr(0, level.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

// Splits `text` at its backslashes (double-byte characters are one unit).
std::vector<std::string> Levels(const std::string& text) {
    std::vector<std::string> levels;
    const CMbcsSearch search = CMbcsSearch::Active();
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t backslash = search.Find(text, from, '\\');
        if (backslash == CMbcsSearch::npos) backslash = text.size();
        levels.push_back(text.substr(from, backslash - from));
        from = backslash + 1;
    }
    return levels;
}

// The part of a fully qualified path that ".." never leaves: "C:\" or "\\server\share\".
std::size_t RootLength(const std::string& path) {
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        const CMbcsSearch search = CMbcsSearch::Active();
        const std::size_t server = search.Find(path, 2, '\\');
        if (server == CMbcsSearch::npos) return path.size();
        const std::size_t share = search.Find(path, server + 1, '\\');
        return share == CMbcsSearch::npos ? path.size() : share + 1;
    }
    return path.size() >= 3 && path[1] == ':' && path[2] == '\\' ? 3 : 0;
}

CPathProblem LevelProblem(const std::string& level) {
    CPathProblem problem;
    if (level.size() > kMaxNameLength) {
        problem.error = kFileNameTooLong;
        problem.reason = "the name " + level.substr(0, 40) + "... is longer than 255 characters";
    } else if (IsDeviceName(level)) {
        problem.error = kFileInvalidName;
        problem.reason = level + " is the name of a device, not of a folder or file";
    }
    return problem;
}

}  // namespace

std::string PathKey(const std::string& path) {
    // Only single-byte letters: a trail byte of a double-byte character is never changed.
    const CMbcsSearch search = CMbcsSearch::Active();
    std::string key = path;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        if (search.IsLeadByte(c)) {
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            key[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return key;
}

std::string ResolveDirectory(const std::string& directory, CPathProblem& problem) {
    problem = CPathProblem();
    const std::size_t rootLength = RootLength(directory);
    std::string resolved = directory.substr(0, rootLength);
    std::vector<std::string> kept;
    for (const std::string& level : Levels(directory.substr(rootLength))) {
        if (level.empty() || level == ".") continue;
        if (level == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        if (problem.error == 0) problem = LevelProblem(level);
        kept.push_back(level);
    }
    for (const std::string& level : kept) resolved += level + "\\";
    if (problem.error == 0 && resolved.size() > kMaxPathLength) {
        problem.error = kFileNameTooLong;
        problem.reason = "the path is longer than 32,767 characters";
    }
    return resolved;
}

CPathProblem NameProblem(const std::string& name) {
    for (const std::string& level : Levels(name)) {
        CPathProblem problem = LevelProblem(level);
        if (problem.error != 0) return problem;
    }
    return CPathProblem();
}

std::string StampKeyProblem(const std::string& subKey, const std::string& entry) {
    if (entry.size() > kMaxRegistryValueName) {
        return "the value name is longer than 16,383 characters";
    }
    if (subKey.empty()) return std::string();
    std::vector<std::string> levels = Levels(subKey);
    if (levels.back().empty()) levels.pop_back();  // a trailing backslash is taken as none
    for (const std::string& level : levels) {
        if (level.empty()) return "the key " + subKey + " has an empty level (a doubled backslash)";
        if (level.size() > kMaxNameLength)
            return "a level of the key is longer than 255 characters";
    }
    return std::string();
}

}  // namespace kest
