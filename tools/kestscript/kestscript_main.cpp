// kestscript: writes, checks and normalises setup scripts.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "command_line.h"
#include "kest_version.h"
#include "loaded_script.h"
#include "new_script.h"
#include "script_commands.h"
#include "text/mbcs_search.h"

// Turns the arguments into one command and gives its exit code back to the system. Wrong arguments
// and a standard exception that reaches this level both end in kExitUnreadable, with the message
// on standard error, so that it does not mix with a script on standard output.
int main(int argc, char** argv) {
    using namespace kest;
    try {
#ifdef _WIN32
        // Scripts end their lines in CR LF themselves: text mode would double the CR on output
        // and drop it on input.
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        const std::vector<std::string> args(argv + 1, argv + argc);
        CKestScriptArgs parsed;
        std::string error;
        if (!ParseKestScriptArgs(args, parsed, error)) {
            std::cerr << "kestscript: " << error << "\n"
                      << KESTSCRIPT_USAGE << "Run \"kestscript --help\" for details.\n";
            return kExitUnreadable;
        }
        switch (parsed.command) {
            case EKestScriptCommand::Help:
                std::cout << KESTSCRIPT_HELP;
                return kExitAccepted;
            case EKestScriptCommand::Version:
                std::cout << "kestscript " KEST_VERSION_DISPLAY "\n";
                return kExitAccepted;
            default:
                break;
        }
        // The code page is set before a command runs, because the commands read it through
        // ScriptCodePage() when they convert names; 0 leaves the setting as it is.
        if (parsed.codePage != 0) SetScriptCodePage(parsed.codePage);
        switch (parsed.command) {
            case EKestScriptCommand::Check:
                return RunCheck(parsed, std::cout, std::cerr);
            case EKestScriptCommand::Format:
                return RunFormat(parsed, std::cout, std::cerr);
            // Help and Version have returned above, so what is left here is the command that
            // writes a new script.
            default:
                return RunNew(parsed, std::cout, std::cerr);
        }
    } catch (const std::exception& e) {
        std::cerr << "kestscript: " << e.what() << "\n";
        return kExitUnreadable;
    }
}
