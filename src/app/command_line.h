// The program's command line: Windows argument splitting and the unattended-mode switches.
#pragma once

#include <string>
#include <vector>

// Splits a command line as the Windows C runtime does: the program name first (quotes toggle,
// no escapes), then arguments separated by blanks or tabs, where 2n backslashes before a quote
// give n backslashes and a quote that toggles quoting, 2n+1 give n backslashes and a literal
// quote, and "" inside quotes gives a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

enum class CRunMode {
    Window,      // no switch: the progress window, with its questions and boxes
    Silent,      // /SILENT: the progress window without questions, closing itself at the end
    VerySilent,  // /VERYSILENT: no window at all
};

struct CCommandLine {
    CRunMode mode = CRunMode::Window;
    bool suppressMsgBoxes = false;  // /SUPPRESSMSGBOXES (only with /SILENT or /VERYSILENT)
    bool help = false;              // /? or /HELP
    std::string logFile;            // /LOG="file" or /LOG file; empty: no log file
    bool hasDir = false;            // /DIR="path": the answer to every destination question
    std::string dir;
    bool whatIf = false;  // /WHATIF: report what a run would do, and change nothing

    // True when boxes are dropped: /SUPPRESSMSGBOXES with /SILENT or /VERYSILENT, or /WHATIF.
    bool BoxesSuppressed() const {
        return whatIf || (suppressMsgBoxes && mode != CRunMode::Window);
    }
};

// Parses the switches (case-insensitive, "/" or "-"). False with `error` naming the bad switch
// or argument; `options` then holds what was read before it.
bool ParseCommandLine(const std::string& commandLine, CCommandLine& options, std::string& error);

// The short usage text of /? and /HELP.
extern const char* const kUsageText;
