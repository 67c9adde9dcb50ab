// The program's command line: Windows argument splitting and the unattended-mode switches.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kest {

// Splits a command line as deployment tools write it: the program name first, then arguments
// separated by blanks or tabs. A quote only groups (it toggles quoting and is dropped) and a
// backslash is always literal, so that /DIR="C:\Apps\Dest\" is C:\Apps\Dest\ (the C runtime
// would read \" as a quote).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

enum class CRunMode {
    Window,      // no switch: the progress window, with its questions and boxes
    Silent,      // /SILENT: the progress window without questions, closing itself at the end
    VerySilent,  // /VERYSILENT: no window at all
};

struct CCommandLine {
    CRunMode mode = CRunMode::Window;
    bool suppressMsgBoxes = false;   // /SUPPRESSMSGBOXES (only with /SILENT or /VERYSILENT)
    bool help = false;               // /? or /HELP
    std::string logFile;             // /LOG=file or /LOG="file"
    bool logToTemp = false;          // /LOG alone: a new numbered file in the temporary folder
    std::optional<std::string> dir;  // /DIR="path", fully qualified: every destination's answer
    bool whatIf = false;             // /WHATIF: report what a run would do, and change nothing
    bool whatIfJson = false;         // /WHATIF=JSON: the same report as one JSON document
    bool exeFolder = false;          // /EXEFOLDER: the program's own folder is the setup folder
    // /RECOVER="path": no package; what killed runs left in this destination is finished or undone
    std::optional<std::string> recover;

    bool WantsLog() const { return logToTemp || !logFile.empty(); }

    // True when boxes are dropped: /SUPPRESSMSGBOXES with /SILENT or /VERYSILENT, or /WHATIF.
    bool BoxesSuppressed() const {
        return whatIf || (suppressMsgBoxes && mode != CRunMode::Window);
    }
};

// Parses the switches (case-insensitive, "/" or "-"). False with `error` naming the bad switch
// or argument; `options` then holds what was read before it. A /DIR value that is not fully
// qualified is an error: it would depend on the current drive and directory.
bool ParseCommandLine(const std::string& commandLine, CCommandLine& options, std::string& error);

// The short usage text of /? and /HELP, after the program's version and commit.
extern const char* const kUsageText;

}  // namespace kest
