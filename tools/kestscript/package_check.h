// check --files: the package beside an accepted script. Every listed file must be present and
// readable in the script's folder, be listed once per group, and have a name Windows can have.
#pragma once

#include <ostream>
#include <set>

#include "diagnostics.h"
#include "loaded_script.h"

namespace kest {

// One line per problem to `err` (exit code 1), or the summary with the total size to `out`.
// Each name is converted from the script's code page into the file system's to find the file.
// A file on one of `skippedLines` (told already) is left out. `count` adds what was told.
int CheckPackage(const CLoadedScript& loaded, const std::set<int>& skippedLines, std::ostream& out,
                 std::ostream& err, CDiagnosticCount& count);

}  // namespace kest
