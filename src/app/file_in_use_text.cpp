/*
 * Builds the question shown when a target file is held open, with wording for a known and an
 * unknown program.
 */
#include "app/file_in_use_text.h"

namespace kest {

std::string FileInUseQuestionText(const std::string& target, const std::string& program) {
    // The quotes are part of holder, so both places below show the name alike.
    const std::string holder = program.empty() ? "another program" : "\"" + program + "\"";
    return "The file\n" + target + "\ncannot be replaced because " + holder +
           " is using it.\n\n"
           "Close " +
           (program.empty() ? std::string("that program") : holder) +
           " and choose Try Again, or choose Replace at Restart to have Windows replace the file "
           "when it next restarts. Cancel stops the installation.";
}

}  // namespace kest
