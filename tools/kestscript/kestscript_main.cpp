// kestscript: checks setup scripts and writes them in canonical form.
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
#include "text/mbcs_search.h"
#include "script_commands.h"

int main(int argc, char** argv) {
    try {
#ifdef _WIN32
        // The canonical form ends its lines in CR LF itself; text mode would double the CR.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        const std::vector<std::string> args(argv + 1, argv + argc);
        CKestScriptArgs parsed;
        std::string error;
        if (!ParseKestScriptArgs(args, parsed, error)) {
            std::cerr << "kestscript: " << error << "\n"
                      << KESTSCRIPT_USAGE << "Run \"kestscript --help\" for details.\n";
            return 2;
        }
        if (parsed.command == EKestScriptCommand::Help) {
            std::cout << KESTSCRIPT_HELP;
            return 0;
        }
        if (parsed.codePage != 0) SetScriptCodePage(parsed.codePage);
        if (parsed.command == EKestScriptCommand::Check) {
            return RunCheck(parsed.file, std::cout, std::cerr);
        }
        return RunFormat(parsed.file, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "kestscript: " << e.what() << "\n";
        return 2;
    }
}
