// Why the reader rejected a script, for people who write scripts (kestscript) and for the /LOG
// file. The reader's result stays a plain boolean; this is extra information that it fills in
// when asked to.
#pragma once

#include <cstdint>
#include <string>

struct CScriptDiagnostic {
    // The file could not be opened or read; `readError` holds the system's error code.
    bool unreadable = false;
    std::uint32_t readError = 0;
    // The text is longer than the reader's int cursor can reach (2 GiB).
    bool tooLarge = false;
    // Memory ran out while the script was read.
    bool outOfMemory = false;
    // 1-based number of the line where reading stopped; 0 when the reader did not stop.
    int line = 0;
    // What that line should have been, e.g. "FILES" with its quotes.
    std::string expected;
    // Or what is wrong with a line that has the expected form, e.g. "file name leaves the setup
    // folder". Empty when `expected` says it.
    std::string problem;
};

// One line saying why the script `fileName` was rejected, as a person reads it:
//   Setup.qsx:14: expected "FILES"
//   Setup.qsx:12: file name leaves the setup folder
//   Setup.qsx: could not be read: The system cannot find the file specified.
// The system's text comes from the platform, without its line break.
std::string ScriptDiagnosticText(const CScriptDiagnostic& diagnostic, const std::string& fileName);
