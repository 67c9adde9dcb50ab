// The setup script of a run, read once at its start: the plan, the run and the checks of the
// command line (the /LOG file, the event log's creator) all take it from here.
#pragma once

#include <memory>
#include <string>

#include "script/kest_files_record.h"

namespace kest {

// The setup script, relative to the current directory.
extern const char* const kScriptFileName;  // "Setup.qsx"

struct CLoadedScript {
    bool loaded = false;
    std::string creator;  // empty when the script was refused
    std::unique_ptr<CKestFilesRecordList> records;
    std::string refusal;  // why the script was refused, naming its line
};

// Reads and checks the setup script of the current directory.
CLoadedScript LoadSetupScript();

}  // namespace kest
