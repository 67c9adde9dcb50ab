// The command line of kestscript: a command, a script file and an optional code page.
#pragma once

#include <string>
#include <vector>

enum class EKestScriptCommand { Help, Check, Format };

struct CKestScriptArgs {
    EKestScriptCommand command = EKestScriptCommand::Help;
    std::string file;
    unsigned codePage = 0;  // 0: the system's
};

// False, with a message for the user, when the arguments are wrong.
bool ParseKestScriptArgs(const std::vector<std::string>& args, CKestScriptArgs& parsed,
                         std::string& error);

// True for the ANSI code pages that --codepage accepts.
bool IsSupportedCodePage(unsigned codePage);

// The synopsis, and the full text of --help.
extern const char* const KESTSCRIPT_USAGE;
extern const char* const KESTSCRIPT_HELP;
