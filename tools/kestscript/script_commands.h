// The two commands of kestscript. Each returns the process's exit code: 0 accepted,
// 1 rejected, 2 unreadable; messages go to `out` and `err`.
#pragma once

#include <ostream>
#include <string>

int RunCheck(const std::string& file, std::ostream& out, std::ostream& err);
int RunFormat(const std::string& file, std::ostream& out, std::ostream& err);
