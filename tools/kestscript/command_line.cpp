#include "command_line.h"

#include "text/mbcs_search.h"

const char* const KESTSCRIPT_USAGE =
    "Usage: kestscript check FILE [--codepage N]\n"
    "       kestscript format FILE [--codepage N]\n"
    "       kestscript --help\n";

const char* const KESTSCRIPT_HELP =
    "Usage: kestscript check FILE [--codepage N]\n"
    "       kestscript format FILE [--codepage N]\n"
    "       kestscript --help\n"
    "\n"
    "Checks and normalises KestUnpack setup scripts (Setup.qsx).\n"
    "\n"
    "  check    Reads FILE exactly as KestUnpack does. When it is accepted, prints the\n"
    "           creating application and the number of file groups. When it is not,\n"
    "           prints to standard error the file name, the line number and what was\n"
    "           expected there, e.g.  Setup.qsx:14: expected \"FILES\"\n"
    "  format   Reads FILE and, when it is accepted, writes its canonical form to\n"
    "           standard output: the CREATING_APPLICATION line, a separator line of 70\n"
    "           \"/\", then every file group as KestUnpack's writer lays it out, one TAB\n"
    "           per level, every line ending in CR LF. The writer's rules apply: a\n"
    "           SUB_DIR gains a trailing backslash, a file name keeps only the part after\n"
    "           its last backslash (a warning names each one), a LOC_REG_KEY loses one\n"
    "           trailing backslash. Output that would not read back is not written.\n"
    "\n"
    "Options:\n"
    "  --codepage N   Read FILE as text of ANSI code page N: 932, 936, 949 or 950\n"
    "                 (double-byte), or 874, 1250 to 1258, 65001 (single-byte).\n"
    "                 Default: the system's code page (1252 outside Windows).\n"
    "  --help         Show this text.\n"
    "\n"
    "Exit codes: 0 the script is accepted, 1 it is not, 2 FILE cannot be read or the\n"
    "arguments are wrong.\n";

bool IsSupportedCodePage(unsigned codePage) {
    if (IsDoubleByteCodePage(codePage)) return true;
    return codePage == 874 || (codePage >= 1250 && codePage <= 1258) || codePage == 65001;
}

namespace {

bool ParseCodePage(const std::string& text, unsigned& codePage) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    codePage = value;
    return true;
}

}  // namespace

bool ParseKestScriptArgs(const std::vector<std::string>& args, CKestScriptArgs& parsed,
                         std::string& error) {
    parsed = CKestScriptArgs();
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            parsed.command = EKestScriptCommand::Help;
            return true;
        }
        if (arg == "--codepage") {
            if (i + 1 == args.size()) {
                error = "--codepage needs a number";
                return false;
            }
            const std::string& value = args[++i];
            if (!ParseCodePage(value, parsed.codePage) || !IsSupportedCodePage(parsed.codePage)) {
                error = "unsupported code page \"" + value + "\"";
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            error = "unknown option \"" + arg + "\"";
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty()) {
        error = "no command given";
        return false;
    }
    if (positional[0] == "check") {
        parsed.command = EKestScriptCommand::Check;
    } else if (positional[0] == "format") {
        parsed.command = EKestScriptCommand::Format;
    } else {
        error = "unknown command \"" + positional[0] + "\"";
        return false;
    }
    if (positional.size() != 2) {
        error = positional.size() < 2 ? "no script file given" : "more than one script file given";
        return false;
    }
    parsed.file = positional[1];
    return true;
}
