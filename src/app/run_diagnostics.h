// What the /LOG file and the event log say about a run as a whole: the head of the log (who ran
// what, where, when) and the exit code with its meaning.
#pragma once

#include <string>

namespace kest {

// The head of the log, one fact a line (without the "! " that the log file adds): program,
// version and commit with the local start time, the command line, the account, the setup folder
// and the operating system. A fact that cannot be had reads "unknown".
std::string LogHeaderText(const std::string& commandLine);

// What an exit code means, as a phrase: "the installation failed".
std::string ExitCodeMeaning(int exitCode);

// The log's last line (without "! "): "Exit code 1603: the installation failed."
std::string ExitLineText(int exitCode);

}  // namespace kest
