#include "setup_file_names.h"

#include "paths/path_rules.h"
#include "script/setup_file_name.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

// What the script itself cannot hold, and a "?" that a name read from a folder in the ANSI code
// page shows for a character that the code page lacks.
std::string ScriptCharacterProblem(std::string_view name, const CMbcsSearch& search) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (search.IsLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == '[' || c == ']') {
            return "it holds \"" + std::string(1, static_cast<char>(c)) +
                   "\", which no name in the script can";
        }
        if (c == '?') {
            return "it holds \"?\": a character outside the ANSI code page, or one Windows "
                   "does not allow";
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
    const std::string problem = ScriptCharacterProblem(name, search);
    if (!problem.empty()) return problem;
    // The rule that check, the plan and the run apply to every file name.
    return FileNameProblem(std::string(name)).reason;
}

}  // namespace kest
