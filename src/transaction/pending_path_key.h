// How the restart list's paths are compared with the run's: one file has one key, however its
// path is spelled. Where the file exists, its identity (volume and file index) is the key, so that
// short 8.3 names, case, "\??\" and "\\?\" prefixes, "." and ".." steps and second names all
// meet; where it does not, the path made long (every existing level through GetLongPathName),
// without "." and "..", with one separator and in one case.
#pragma once

#include <string>

#include "platform/platform.h"

namespace kest {

struct CPendingKey {
    bool hasIdentity = false;
    CFileIdentity identity;
    std::u16string text;  // the long, normalised path, upper case
};

// Two keys name the same file: by identity when both files exist, else by their long paths.
bool SameFile(const CPendingKey& a, const CPendingKey& b);

// The key of a path as the run spells it (ANSI, full) or as an entry of the list holds it (an
// entry's string: "!", "\??\" and "\\?\" are dropped).
CPendingKey PendingKeyOfPath(const std::string& path);
CPendingKey PendingKeyOfEntry(const std::u16string& entryText);

// The ANSI spelling of an entry's path (no prefixes); false when the code page cannot spell it,
// and then no file of the run's can be named that way.
bool EntryPathInAnsi(const std::u16string& entryText, std::string& path);

// `path` with every existing level spelled long (the levels below the last existing one as
// given), "." and ".." steps resolved; the path as it was when nothing can be made long.
std::string LongSpelling(const std::string& path);

}  // namespace kest
