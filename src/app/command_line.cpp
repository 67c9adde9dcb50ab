/*
 * Turns the raw command line into a CCommandLine in two steps: SplitCommandLine cuts it into
 * arguments and drops the quotes, then ParseCommandLine reads what follows the program name as
 * switches with an optional value after '='. Parsing writes straight into the caller's options and
 * stops at the first bad argument, so the switches before it are already set when it fails. The
 * clash between /RECOVER and /WHATIF=JSON is checked after the loop, because the two may come in
 * either order.
 */
#include "app/command_line.h"

#include "kest_version.h"
#include "text/path_text.h"

namespace kest {

// One literal joined at compile time, so KEST_VERSION_DISPLAY must be a string literal macro.
// Lines end in \n alone, while IAppShell::PrintToConsole takes CR LF. The exit codes are repeated
// here as plain text and must be kept equal to exit_codes.h by hand.
const char* const kUsageText =
    "KestUnpack " KEST_VERSION_DISPLAY "\n"
    "\n"
    "Usage: KestUnpack [/SILENT | /VERYSILENT] [/SUPPRESSMSGBOXES] [/LOG[=\"file\"]] "
    "[/DIR=\"path\"] [/WHATIF[=JSON]] [/EXEFOLDER]\n"
    "       KestUnpack /RECOVER=\"path\" [/WHATIF] [/LOG[=\"file\"]]\n"
    "\n"
    "Run it in the folder that holds Setup.qsx and the setup files.\n"
    "/SILENT\t\tshow the progress window, ask no questions, close at the end\n"
    "/VERYSILENT\tshow no window and ask no questions\n"
    "/SUPPRESSMSGBOXES\twith /SILENT or /VERYSILENT: show no message box\n"
    "/LOG=\"file\"\twrite the log and every message to the file (not in the setup folder)\n"
    "/LOG\t\tthe same, to a new file \"KestUnpack YYYY-MM-DD #NNN.log\" in %TEMP%\n"
    "/DIR=\"path\"\tinstall every group that asks for its folder into this folder\n"
    "\t\t(a full path: C:\\Apps\\Dest or \\\\server\\share\\Dest)\n"
    "/NORESTART, /SP-\taccepted for deployment tools; KestUnpack never restarts Windows\n"
    "/WHATIF\t\tinstall nothing: report what a run would do and whether it would succeed\n"
    "/WHATIF=JSON\tthe same report as one JSON document on standard output\n"
    "/EXEFOLDER\tthe folder that holds KestUnpack.exe is the setup folder, not the current one\n"
    "/RECOVER=\"path\"\tno package: finish or undo what killed runs left in this destination\n"
    "/? or /HELP\tshow this text\n"
    "\n"
    "Exit codes: 0 success, 1602 cancelled, 1603 failed, 1618 another run in this setup folder, "
    "1639 invalid command line, 3010 installed, Windows must be restarted to complete it.";

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = commandLine.size();
    bool first = true;
    while (true) {
        // Blanks are not skipped before the program name: a line that starts with a blank, or is
        // empty, still gives an (empty) element 0, so the switches keep starting at index 1.
        if (!first) {
            while (i < n && IsBlank(commandLine[i])) ++i;
            if (i >= n) break;
        }
        // Up to the first blank outside quotes; quotes only toggle.
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(commandLine[i]))) {
            if (commandLine[i] == '"') {
                quoted = !quoted;
            } else {
                arg += commandLine[i];
            }
            ++i;
        }
        args.push_back(arg);
        first = false;
    }
    return args;
}

bool ParseCommandLine(const std::string& commandLine, CCommandLine& options, std::string& error) {
    const std::vector<std::string> args = SplitCommandLine(commandLine);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The size test comes first so that arg[0] is read only when it exists; it also refuses an
        // empty argument and a lone "/".
        if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) {
            error = "Unexpected argument on the command line: " + arg;
            return false;
        }
        const std::size_t equals = arg.find('=');
        // Only the name is uppercased; the value keeps its case. For /log=a=b the first '=' is at
        // 4, so the name is the 3 characters from index 1, LOG, and the value is a=b.
        const std::string name =
            UpperAscii(arg.substr(1, equals == std::string::npos ? std::string::npos : equals - 1));
        const bool hasValue = equals != std::string::npos;
        const std::string value = hasValue ? arg.substr(equals + 1) : std::string();

        if (!hasValue && name == "SILENT") {
            // /VERYSILENT wins in either order: a later /SILENT does not bring the window back.
            if (options.mode != CRunMode::VerySilent) options.mode = CRunMode::Silent;
        } else if (!hasValue && name == "VERYSILENT") {
            options.mode = CRunMode::VerySilent;
        } else if (!hasValue && name == "SUPPRESSMSGBOXES") {
            options.suppressMsgBoxes = true;
        } else if (name == "WHATIF") {
            // Set first, so that a refused value is said on the console as /WHATIF's errors are.
            options.whatIf = true;
            if (hasValue && UpperAscii(value) != "JSON") {
                error = "The switch " + arg + " takes no value but JSON: /WHATIF or /WHATIF=JSON";
                return false;
            }
            // A value that gets here can only be JSON. When the switch is repeated the last one
            // decides, so /WHATIF=JSON /WHATIF reports in lines.
            options.whatIfJson = hasValue;
        } else if (!hasValue && name == "EXEFOLDER") {
            options.exeFolder = true;
        } else if (!hasValue && (name == "?" || name == "HELP")) {
            options.help = true;
        } else if (!hasValue && (name == "NORESTART" || name == "SP-")) {
            // What deployment tools add to every silent install of this kind of installer:
            // KestUnpack never restarts Windows and shows no opening prompt anyway.
        } else if (name == "LOG") {
            // The name comes only from the switch itself: the next argument is never taken.
            if (hasValue && value.empty()) {
                error = "The switch " + arg + " needs a file name: /LOG=\"file\"";
                return false;
            }
            // Both fields are set each time, so the last /LOG wins whole: /LOG=a.txt /LOG clears
            // the file name and asks for the temporary file.
            options.logFile = value;
            options.logToTemp = !hasValue;
        } else if (name == "DIR") {
            if (!hasValue || value.empty()) {
                error = "The switch " + arg + " needs a folder: /DIR=\"path\"";
                return false;
            }
            if (!IsFullyQualifiedPath(value)) {
                error = "The switch " + arg +
                        " needs a full path, such as /DIR=\"C:\\Program Files\\App\" or "
                        "/DIR=\"\\\\server\\share\\App\"";
                return false;
            }
            options.dir = value;
        } else if (name == "RECOVER") {
            if (!hasValue || !IsFullyQualifiedPath(value)) {
                error = "The switch " + arg + " needs the full path of a destination folder: "
                        "/RECOVER=\"C:\\Program Files\\App\"";
                return false;
            }
            options.recover = value;
        } else {
            error = "Unknown switch on the command line: " + arg;
            return false;
        }
    }
    if (options.recover && options.whatIfJson) {
        error =
            "The switch /WHATIF=JSON does not go with /RECOVER, which reports in lines: "
            "/RECOVER=\"path\" /WHATIF";
        return false;
    }
    return true;
}

}  // namespace kest
