// A script read for a command: its text from a file or standard input, and what the reader made
// of it. Failures are told to the user here, once.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "script/client_kest_script.h"

namespace kest {

// The exit codes every command shares.
constexpr int kExitAccepted = 0;
constexpr int kExitRejected = 1;
constexpr int kExitUnreadable = 2;  // also: wrong arguments, a file that cannot be written

struct CLoadedScript {
    std::string file;  // as given; "-" for standard input
    std::string text;  // the whole text, as read
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
};

// Reads the whole of `file` ("-": standard input). False with the system's reason.
bool ReadScriptInput(const std::string& file, std::string& text, std::string& reason);

// Reads and parses `file` as KestUnpack does. On failure writes the diagnostic to `err` and
// gives the exit code: 2 when it cannot be read, 1 when it is rejected.
bool LoadScriptInput(const std::string& file, CClientKestScript& script, CLoadedScript& loaded,
                     std::ostream& err, int& exitCode);

}  // namespace kest
