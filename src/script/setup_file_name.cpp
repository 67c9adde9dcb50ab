#include "script/setup_file_name.h"

namespace kest {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// ".." and its spellings with blanks or more dots: Windows drops trailing dots and blanks from
// a path component.
bool IsParentComponent(std::string_view component) {
    int dots = 0;
    for (char c : component) {
        if (c == '.') {
            ++dots;
        } else if (c != ' ') {
            return false;
        }
    }
    return dots >= 2;
}

}  // namespace

bool IsNameInsideSetupFolder(std::string_view name, const CMbcsSearch& search) {
    if (name.empty() || IsSeparator(name[0])) return false;
    std::size_t componentStart = 0;
    std::size_t i = 0;
    while (i < name.size()) {
        const char c = name[i];
        if (search.IsLeadByte(static_cast<unsigned char>(c))) {
            i += 2;  // the trail byte belongs to the character
            continue;
        }
        if (c == ':') return false;
        if (IsSeparator(c)) {
            if (IsParentComponent(name.substr(componentStart, i - componentStart))) return false;
            componentStart = i + 1;
        }
        ++i;
    }
    return !IsParentComponent(name.substr(componentStart));
}

}  // namespace kest
