// The names a setup folder's files can have: what the reader takes, what the script can write,
// and what Windows can create. kestscript new refuses the others before it writes them, and
// check --files names them.
#pragma once

#include <string>
#include <string_view>

namespace kest {

// Why `name` cannot be a file of the setup folder, or empty when it can. Folder parts
// ("res\app.ico") are allowed, as the reader allows them.
std::string SetupFileNameProblem(std::string_view name);

}  // namespace kest
