/*
 * Words a diagnostic as one line, testing whole-file failures before the line number.
 */
#include "script/script_diagnostic.h"

#include "platform/platform.h"

namespace kest {

std::string ScriptDiagnosticText(const CScriptDiagnostic& diagnostic, const std::string& fileName) {
    if (diagnostic.unreadable) {
        return fileName +
               ": could not be read: " + ErrorText(diagnostic.readError, CErrorTextForm::OneLine);
    }
    if (diagnostic.tooLarge) return fileName + ": larger than 2 GiB, which no script can be";
    if (diagnostic.outOfMemory) return fileName + ": not enough memory to read it";
    // No line was noted, as when ParseScript gets a cursor outside the text.
    if (diagnostic.line == 0) return fileName + ": rejected";
    return fileName + ":" + std::to_string(diagnostic.line) + ": " +
           ScriptDiagnosticCause(diagnostic);
}

std::string ScriptDiagnosticCause(const CScriptDiagnostic& diagnostic) {
    if (!diagnostic.problem.empty()) return diagnostic.problem;
    return "expected " + diagnostic.expected;
}

}  // namespace kest
