// Why the reader rejected a script, for people who write scripts (kestscript) and for the /LOG
// file. The reader's result stays a plain boolean; this is extra information that it fills in
// when asked to.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system_error.h"

namespace kest {

struct CScriptDiagnostic {
    // The file could not be opened or read; `readError` says why.
    bool unreadable = false;
    CSystemError readError;
    // The text is longer than the reader's int cursor can reach (2 GiB).
    bool tooLarge = false;
    // Memory ran out while the script was read.
    bool outOfMemory = false;
    // 1-based number of the line where reading stopped; 0 when the reader did not stop.
    int line = 0;
    // 1-based byte column in that line of what is wrong: the first character after the line's
    // indentation, or the very byte (a stray LF, a NUL byte). 0 with no line.
    int column = 0;
    // What that line should have been, e.g. "FILES" with its quotes.
    std::string expected;
    // Or what is wrong with the line, e.g. "file name leaves the setup folder", or with the
    // file's form ("lines must end in CR LF, not LF alone"), which then names the real mistake
    // where `expected` would name only its effect. Empty when `expected` says it.
    std::string problem;
};

// What is wrong, without the place: the problem, or "expected ..." .
std::string ScriptDiagnosticCause(const CScriptDiagnostic& diagnostic);

// One line saying why the script `fileName` was rejected, as a person reads it:
//   Setup.qsx:14: expected "FILES"
//   Setup.qsx:12: file name leaves the setup folder
//   Setup.qsx: could not be read: The system cannot find the file specified.
// The system's text comes from the platform, without its line break.
std::string ScriptDiagnosticText(const CScriptDiagnostic& diagnostic, const std::string& fileName);

}  // namespace kest
