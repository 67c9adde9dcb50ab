#include "setup_file_names.h"

#include <cctype>
#include <vector>

#include "script/setup_file_name.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The folder parts and the file part, split at "\" and "/" (a trail byte is no separator).
std::vector<std::string_view> Components(std::string_view name, const CMbcsSearch& search) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size();) {
        if (search.IsLeadByte(static_cast<unsigned char>(name[i]))) {
            i += 2;
            continue;
        }
        if (IsSeparator(name[i])) {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    parts.push_back(name.substr(start < name.size() ? start : name.size()));
    return parts;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices, with any extension after them.
bool IsDeviceName(std::string_view component) {
    const std::string base = Upper(component.substr(0, component.find('.')));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

std::string ComponentProblem(std::string_view component) {
    if (component.empty()) return "it has an empty folder part";
    const char last = component.back();
    if (last == '.' || last == ' ') {
        return "it ends a part in a dot or a blank, which Windows drops from a name";
    }
    if (IsDeviceName(component)) {
        return "\"" + std::string(component) + "\" is a device name on Windows, not a file";
    }
    return std::string();
}

// Characters no Windows name holds. A name read from a folder in the ANSI code page shows a
// character that the code page lacks as "?".
std::string CharacterProblem(std::string_view name, const CMbcsSearch& search) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (search.IsLeadByte(c)) {
            ++i;
            continue;
        }
        if (c < 32) return "it holds a control character";
        if (c == '[' || c == ']') {
            return "it holds \"" + std::string(1, static_cast<char>(c)) +
                   "\", which no name in the script can";
        }
        if (c == '?') {
            return "it holds \"?\": a character outside the ANSI code page, or one Windows "
                   "does not allow";
        }
        if (c == '<' || c == '>' || c == '"' || c == '|' || c == '*') {
            return "it holds \"" + std::string(1, static_cast<char>(c)) +
                   "\", which Windows does not allow in a name";
        }
    }
    return std::string();
}

}  // namespace

std::string SetupFileNameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    const CMbcsSearch search = CMbcsSearch::Active();
    if (!IsNameInsideSetupFolder(name, search)) {
        return "it leaves the setup folder (a drive, a root, \"..\" or a \":\")";
    }
    std::string problem = CharacterProblem(name, search);
    if (!problem.empty()) return problem;
    for (std::string_view component : Components(name, search)) {
        problem = ComponentProblem(component);
        if (!problem.empty()) return problem;
    }
    return std::string();
}

}  // namespace kest
