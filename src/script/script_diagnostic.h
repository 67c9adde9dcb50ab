// Why the reader rejected a script, for people who write scripts (kestscript). The reader's
// result stays a plain boolean; this is extra information that it fills in when asked to.
#pragma once

#include <string>

struct CScriptDiagnostic {
    // The file could not be opened or read.
    bool unreadable = false;
    // The text is longer than the reader's int cursor can reach (2 GiB).
    bool tooLarge = false;
    // Memory ran out while the script was read.
    bool outOfMemory = false;
    // 1-based number of the line where reading stopped; 0 when the reader did not stop.
    int line = 0;
    // What that line should have been, e.g. "FILES" with its quotes.
    std::string expected;
};
