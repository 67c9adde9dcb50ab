// check --files: the package beside an accepted script. Every listed file must be present and
// readable in the script's folder, be listed once per group, and have a name Windows can have.
#pragma once

#include <ostream>

#include "loaded_script.h"

namespace kest {

// One line per problem to `err` (exit code 1), or the summary with the total size to `out`.
int CheckPackage(const CLoadedScript& loaded, std::ostream& out, std::ostream& err);

}  // namespace kest
