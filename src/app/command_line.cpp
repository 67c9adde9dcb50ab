#include "app/command_line.h"

const char* const kUsageText =
    "Usage: KestUnpack [/SILENT | /VERYSILENT] [/SUPPRESSMSGBOXES] [/LOG=\"file\"] "
    "[/DIR=\"path\"] [/WHATIF]\n"
    "\n"
    "Run it in the folder that holds Setup.qsx and the setup files.\n"
    "/SILENT\t\tshow the progress window, ask no questions, close at the end\n"
    "/VERYSILENT\tshow no window and ask no questions\n"
    "/SUPPRESSMSGBOXES\twith /SILENT or /VERYSILENT: show no message box\n"
    "/LOG=\"file\"\twrite the log and every message to the file\n"
    "/DIR=\"path\"\tinstall every group that asks for its folder into this folder\n"
    "/WHATIF\t\tinstall nothing: report what a run would do and whether it would succeed\n"
    "/? or /HELP\tshow this text\n"
    "\n"
    "Exit codes: 0 success, 1602 cancelled, 1603 failed, 1639 invalid command line.";

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Upper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = commandLine.size();

    // The program name: up to the first blank outside quotes; quotes only toggle.
    std::string program;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(commandLine[i]))) {
        if (commandLine[i] == '"') {
            quoted = !quoted;
        } else {
            program += commandLine[i];
        }
        ++i;
    }
    args.push_back(program);

    while (true) {
        while (i < n && IsBlank(commandLine[i])) ++i;
        if (i >= n) break;
        std::string arg;
        quoted = false;
        while (i < n && (quoted || !IsBlank(commandLine[i]))) {
            if (commandLine[i] == '\\') {
                std::size_t backslashes = 0;
                while (i < n && commandLine[i] == '\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < n && commandLine[i] == '"') {
                    arg.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(backslashes, '\\');
                }
            } else if (commandLine[i] == '"') {
                if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += commandLine[i];
                ++i;
            }
        }
        args.push_back(arg);
    }
    return args;
}

bool ParseCommandLine(const std::string& commandLine, CCommandLine& options, std::string& error) {
    const std::vector<std::string> args = SplitCommandLine(commandLine);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) {
            error = "Unexpected argument on the command line: " + arg;
            return false;
        }
        const std::size_t equals = arg.find('=');
        const std::string name =
            Upper(arg.substr(1, equals == std::string::npos ? std::string::npos : equals - 1));
        const bool hasValue = equals != std::string::npos;
        const std::string value = hasValue ? arg.substr(equals + 1) : std::string();

        if (!hasValue && name == "SILENT") {
            if (options.mode != CRunMode::VerySilent) options.mode = CRunMode::Silent;
        } else if (!hasValue && name == "VERYSILENT") {
            options.mode = CRunMode::VerySilent;
        } else if (!hasValue && name == "SUPPRESSMSGBOXES") {
            options.suppressMsgBoxes = true;
        } else if (!hasValue && name == "WHATIF") {
            options.whatIf = true;
        } else if (!hasValue && (name == "?" || name == "HELP")) {
            options.help = true;
        } else if (name == "LOG") {
            if (hasValue) {
                options.logFile = value;
            } else if (i + 1 < args.size()) {
                options.logFile = args[++i];
            } else {
                options.logFile.clear();
            }
            if (options.logFile.empty()) {
                error = "The switch " + arg + " needs a file name: /LOG=\"file\"";
                return false;
            }
        } else if (name == "DIR") {
            if (!hasValue || value.empty()) {
                error = "The switch " + arg + " needs a folder: /DIR=\"path\"";
                return false;
            }
            options.hasDir = true;
            options.dir = value;
        } else {
            error = "Unknown switch on the command line: " + arg;
            return false;
        }
    }
    return true;
}
