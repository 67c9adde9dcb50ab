// Diagnostics in the form editors and CI problem matchers read:
//   Setup.qsx:14:2: error: expected "FILES"
//   Setup.qsx:13:4: warning: group "Viewer": file "bin\view.exe" is written as "view.exe"
// and the name that stands for standard input in them.
#pragma once

#include <string>

namespace kest {

// "<stdin>" for "-", else the file name as given.
std::string DisplayName(const std::string& file);

// A line without its end: FILE:LINE:COLUMN: SEVERITY: TEXT; with no line, FILE: SEVERITY: TEXT.
std::string ErrorLine(const std::string& file, int line, int column, const std::string& text);
std::string WarningLine(const std::string& file, int line, int column, const std::string& text);

// The system's text for an error code, on one line.
std::string SystemReason(unsigned long code);

}  // namespace kest
