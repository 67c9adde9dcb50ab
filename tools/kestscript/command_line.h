// The command line of kestscript: a command, its file or folder, and its options.
#pragma once

#include <string>
#include <vector>

namespace kest {

enum class EKestScriptCommand { Help, Version, Check, Format, New };

// The group that "kestscript new" writes.
struct CNewGroupOptions {
    std::string name;
    bool absolute = true;  // --dest; false: --location
    std::string destination;
    bool confirm = false;
    std::string locationKey;
    std::string locationEntry;
    std::string subDir;
    std::string stampKey;
    std::string stampEntry;
};

struct CKestScriptArgs {
    EKestScriptCommand command = EKestScriptCommand::Help;
    std::string file;          // check, format: the script ("-": standard input); new: the folder
    unsigned codePage = 0;     // 0: the system's
    bool checkFiles = false;   // check --files
    bool formatCheck = false;  // format --check
    bool formatFix = false;    // format --fix, -i
    // new
    std::string output;    // -o; empty: standard output, or the --append script itself
    std::string appendTo;  // --append
    std::string creator = "kestscript";
    CNewGroupOptions group;
};

// False, with a message for the user, when the arguments are wrong.
bool ParseKestScriptArgs(const std::vector<std::string>& args, CKestScriptArgs& parsed,
                         std::string& error);

// True for the ANSI code pages that --codepage accepts.
bool IsSupportedCodePage(unsigned codePage);

// The synopsis, and the full text of --help.
extern const char* const KESTSCRIPT_USAGE;
extern const char* const KESTSCRIPT_HELP;

}  // namespace kest
