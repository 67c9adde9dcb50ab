/*
 * Decides whether names, destinations and registry keys are usable before anything is made from
 * them, and says in words what is wrong. Paths are split into levels, each level is tested by
 * LevelProblem, and ResolveDirectory puts the kept ones together again without "." and "..".
 * CheckDestination builds on that for both kinds of destination. The path checks report through
 * CPathProblem, where an error of 0 means no problem; StampKeyProblem returns a text that is empty
 * when the key is fine.
 */
#include "paths/path_rules.h"

#include <vector>

#include "platform/platform.h"
#include "text/mbcs_search.h"
#include "text/path_text.h"

namespace kest {

namespace {

// Which characters end a level: registry keys are split at the backslash alone, paths at the slash
// too.
enum class CSeparators { Backslash, BackslashAndSlash };

// Splits `text` at its separators (double-byte characters are one unit). A registry key takes
// "/" as a character of its names; a path takes it as "\".
std::vector<std::string> Levels(const std::string& text, CSeparators separators) {
    std::vector<std::string> levels;
    const CMbcsSearch search = CMbcsSearch::Active();
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the trail byte as well, because in some code pages it can have the value of a
        // backslash and would split the character.
        if (search.IsLeadByte(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const bool slash = separators == CSeparators::BackslashAndSlash && text[i] == '/';
        if (text[i] != '\\' && !slash) continue;
        levels.push_back(text.substr(from, i - from));
        from = i + 1;
    }
    // The last level is added even when it is empty: "a\b\" gives "a", "b" and "", and an empty
    // text gives one empty level. Callers can therefore use back() on the result and can see a
    // final separator.
    levels.push_back(from < text.size() ? text.substr(from) : std::string());
    return levels;
}

// The part of a fully qualified path that ".." never leaves: "C:\" or "\\server\share\".
std::size_t RootLength(const std::string& path) {
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        const CMbcsSearch search = CMbcsSearch::Active();
        const std::size_t server = search.Find(path, 2, '\\');
        // A UNC path without a complete server and share is all root, so nothing in it is taken as
        // a folder level.
        if (server == CMbcsSearch::npos) return path.size();
        const std::size_t share = search.Find(path, server + 1, '\\');
        return share == CMbcsSearch::npos ? path.size() : share + 1;
    }
    // 0 means no root was recognised; ResolveDirectory then treats the whole text as levels.
    return path.size() >= 3 && path[1] == ':' && path[2] == '\\' ? 3 : 0;
}

// The first character of `name` that no Windows name may hold, described; empty when none.
std::string ForbiddenCharacter(const std::string& name) {
    // Backslash and slash are not looked for, since the callers here have already split the text
    // at both.
    const CMbcsSearch search = CMbcsSearch::Active();
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (search.IsLeadByte(c)) {
            ++i;
            continue;
        }
        if (c < 32) return "a control character (code " + std::to_string(c) + ")";
        switch (c) {
            case '<':
            case '>':
            case ':':
            case '"':
            case '|':
            case '?':
            case '*':
                return "\"" + std::string(1, static_cast<char>(c)) + "\"";
            default:
                break;
        }
    }
    return std::string();
}

// A name as a message quotes it: a control character shows as "?", so that no log line or
// /WHATIF field is broken by it.
std::string Shown(const std::string& name) {
    std::string shown = name;
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 32) c = '?';
    }
    return shown;
}

CPathProblem Problem(std::uint32_t error, const std::string& reason) {
    CPathProblem problem;
    problem.error = error;
    problem.reason = reason;
    return problem;
}

}  // namespace

std::string PathKey(const std::string& path) { return UpperAscii(path); }

// The first rule that is broken gives the message. Callers deal with empty levels, "." and ".."
// themselves where these have a meaning, because the last rule refuses any name that ends in a
// dot.
CPathProblem LevelProblem(const std::string& level) {
    if (level.size() > kMaxNameLength) {
        return Problem(kFileNameTooLong,
                       "the name " + level.substr(0, 40) + "... is longer than 255 characters");
    }
    const std::string character = ForbiddenCharacter(level);
    if (!character.empty()) {
        return Problem(kFileInvalidName, "the name \"" + Shown(level) + "\" holds " + character +
                                             ", which Windows does not allow in a name");
    }
    if (IsReservedDeviceName(level)) {
        return Problem(kFileInvalidName,
                       level + " is the name of a device, not of a folder or file");
    }
    if (!level.empty() && (level.back() == '.' || level.back() == ' ')) {
        return Problem(kFileInvalidName, "the name \"" + Shown(level) +
                                             "\" ends in a dot or a blank, which Windows drops "
                                             "from a name, so that it would name another folder "
                                             "or file");
    }
    return CPathProblem();
}

std::string InstalledName(const std::string& name) {
    // "/" is never the trail byte of a double-byte character (those start at 0x40).
    std::string installed = name;
    // Changes the same character that FileNameProblem splits at, so a name has the same levels
    // before and after.
    for (char& c : installed) {
        if (c == '/') c = '\\';
    }
    return installed;
}

// Stricter than ResolveDirectory: nothing is resolved here. "..\x.txt" is refused because its
// first level ends in a dot, and "C:\x.txt" because of the colon, so an accepted name can only
// lead downwards.
CPathProblem FileNameProblem(const std::string& name) {
    for (const std::string& level : Levels(name, CSeparators::BackslashAndSlash)) {
        if (level.empty()) {
            return Problem(kFileInvalidName, "the name \"" + Shown(name) +
                                                 "\" has an empty part (a doubled or a final "
                                                 "\"\\\" or \"/\")");
        }
        CPathProblem problem = LevelProblem(level);
        if (problem.error != 0) return problem;
    }
    return CPathProblem();
}

// Always returns the resolved text, even when `problem` is set, and only the first problem is
// kept. "C:\a\..\b" has the root "C:\"; "a" is kept, ".." removes it, "b" is kept, and the result
// is "C:\b\".
std::string ResolveDirectory(const std::string& directory, CPathProblem& problem) {
    problem = CPathProblem();
    const std::size_t rootLength = RootLength(directory);
    std::string resolved = directory.substr(0, rootLength);
    std::vector<std::string> kept;
    for (const std::string& level :
         Levels(directory.substr(rootLength), CSeparators::BackslashAndSlash)) {
        // Empty levels come from doubled or final separators and are simply dropped, unlike in a
        // file name.
        if (level.empty() || level == ".") continue;
        if (level == "..") {
            // With nothing left to remove, ".." stays at the root: "C:\..\b" becomes "C:\b\".
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        // Checked as it is met, so a bad level is reported even if a later ".." removes it.
        if (problem.error == 0) problem = LevelProblem(level);
        kept.push_back(level);
    }
    for (const std::string& level : kept) resolved += level + "\\";
    // Measured on the finished path, so levels that ".." removed do not count.
    if (problem.error == 0 && resolved.size() > kMaxPathLength) {
        problem = Problem(kFileNameTooLong, "the path is longer than 32,767 characters");
    }
    return resolved;
}

// An empty `location` means that `path` must stand on its own; otherwise `path` is taken as lying
// below `location`. `resolved` is filled in on every way out, so that a caller can show it beside
// the problem.
CDestinationCheck CheckDestination(const std::string& location, const std::string& path) {
    CDestinationCheck check;
    if (location.empty()) {
        if (!IsFullyQualifiedPath(path)) {
            // A path that is not fully qualified would depend on the current drive and folder.
            check.resolved = path;
            check.problem =
                Problem(kFilePathNotFound,
                        !path.empty() && (path[0] == ' ' || path[0] == '\t')
                            ? "the destination begins with a blank, so it is not a full path"
                            : "the destination \"" + Shown(path) +
                                  "\" is not a full path (C:\\... or \\\\server\\share\\...)");
            return check;
        }
        check.resolved = ResolveDirectory(path, check.problem);
        return check;
    }
    // Appended to the location, a drive would become a folder named "C:" (Windows refuses it;
    // Wine makes it).
    if (CMbcsSearch::Active().Find(path, 0, ':') != CMbcsSearch::npos) {
        check.resolved = location;
        check.problem = Problem(kFileInvalidName, "SUB_DIR \"" + Shown(path) +
                                                      "\" names a drive or holds a colon, which "
                                                      "a folder below a registry location cannot");
        return check;
    }
    // Joined without a separator, so `location` has to end in a backslash.
    check.resolved = ResolveDirectory(location + path, check.problem);
    CPathProblem locationProblem;
    // Its own problem is not used: the levels of the location were already checked as the first
    // part of the joined path.
    const std::string resolvedLocation = ResolveDirectory(location, locationProblem);
    // Both sides are resolved, so ".." cannot hide the difference. From "C:\App\", "..\Data" gives
    // "C:\Data\", which does not start with "C:\APP\" and so leaves; "..\App\x" comes back and
    // does not. The closing backslash keeps "C:\Apple\" from passing as "C:\App\". This is only
    // flagged, not made a problem.
    check.leavesLocation =
        PathKey(check.resolved).compare(0, resolvedLocation.size(), PathKey(resolvedLocation)) != 0;
    return check;
}

std::string StampKeyProblem(const std::string& subKey, const std::string& entry) {
    // Comes before the test for an empty key, so the value name is checked in that case too.
    if (entry.size() > kMaxRegistryValueName) {
        return "the value name is longer than 16,383 characters";
    }
    if (subKey.empty()) return std::string();
    std::vector<std::string> levels = Levels(subKey, CSeparators::Backslash);
    // Only one is removed: "a\b\" passes, while "a\b\\" still has an empty level and is refused
    // below.
    if (levels.back().empty()) levels.pop_back();  // a trailing backslash is taken as none
    for (const std::string& level : levels) {
        if (level.empty()) return "the key " + subKey + " has an empty level (a doubled backslash)";
        if (level.size() > kMaxNameLength)
            return "a level of the key is longer than 255 characters";
    }
    return std::string();
}

}  // namespace kest
