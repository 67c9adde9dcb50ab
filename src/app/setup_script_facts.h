// What the program learns from the setup script before a run, without changing anything: the
// script's creator (for the event log) and the targets whose folder is known at the start (so
// that the /LOG file is never one of them).
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

namespace kest {

struct CKnownTarget {
    std::string group;
    std::string path;  // the destination followed by the file's name
};

struct CSetupScriptFacts {
    bool loaded = false;
    std::string creator;
    // The targets of every absolute group whose destination is settled before the run: it asks
    // for no confirmation, or the command line answers it (/DIR, or a silent mode that takes the
    // proposed path). Registry-relative groups and questions a user answers are left out.
    std::vector<CKnownTarget> knownTargets;
};

// Reads the setup script of the current directory. A script that cannot be read gives no facts.
CSetupScriptFacts ReadSetupScriptFacts(const CCommandLine& options);

}  // namespace kest
