/*
 * Gets a script's bytes from a file or standard input and hands them to the parser, turning a
 * failure into one message and an exit code. The text is kept in `loaded` because a rejection
 * quotes the line it points into. `exitCode` is written on failure alone.
 */
#include "loaded_script.h"

#include <iostream>
#include <iterator>

#include "diagnostics.h"
#include "platform/platform.h"
#include "reader_diagnostic.h"

namespace kest {

bool ReadScriptInput(const std::string& file, std::string& text, std::string& reason) {
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) {
            reason = "standard input could not be read";
            return false;
        }
        return true;
    }
    const CResult read = Files().ReadWholeFile(file, text);
    if (read) return true;
    reason = ErrorText(read.Error(), CErrorTextForm::InSentence);
    return false;
}

bool LoadScriptInput(const std::string& file, CClientKestScript& script, CLoadedScript& loaded,
                     std::ostream& err, int& exitCode) {
    loaded.file = file;
    std::string reason;
    if (!ReadScriptInput(file, loaded.text, reason)) {
        err << "kestscript: cannot read \"" << DisplayName(file) << "\": " << reason << "\n";
        exitCode = kExitUnreadable;
        return false;
    }
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    const bool ok = script.LoadScriptText(loaded.text, loaded.creator, loaded.records);
    // The parser was given the address of a local, so it is taken back before this function
    // returns.
    script.SetDiagnostic(nullptr);
    if (ok) return true;
    if (diagnostic.tooLarge) {
        err << ErrorLine(file, 0, 0, "larger than 2 GiB, which no script can be") << "\n";
        exitCode = kExitUnreadable;
    } else if (diagnostic.outOfMemory || diagnostic.line == 0) {
        err << "kestscript: not enough memory to read \"" << DisplayName(file) << "\"\n";
        exitCode = kExitUnreadable;
    } else {
        err << DiagnosticWithSource(file, loaded.text, DescribeRejection(loaded.text, diagnostic));
        exitCode = kExitRejected;
    }
    return false;
}

}  // namespace kest
