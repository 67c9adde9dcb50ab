// What the command line's checks learn from the setup script that the run has read: the targets
// whose folder is known at the start, so that the /LOG file is never one of them.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"
#include "run/loaded_script.h"

namespace kest {

struct CKnownTarget {
    std::string group;
    std::string path;  // the destination followed by the file's name
};

// The targets of every absolute group whose destination is settled before the run: it asks for
// no confirmation, or the command line answers it (/DIR, or a silent mode that takes the proposed
// path). Registry-relative groups and questions a user answers are left out; a script that was
// refused gives none.
std::vector<CKnownTarget> KnownTargets(const CLoadedScript& script, const CCommandLine& options);

}  // namespace kest
