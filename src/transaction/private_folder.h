// The names of a run's private folder in a destination: exactly "~kst" and eight lower-case hex
// digits, as the run makes them. Temporary copies and kept files lie in numbered sub-folders of
// a few hundred names each ("~kst0badf00d\0\t1"), so that no folder's scans grow long; an older
// run kept them directly in the private folder, and recovery reads both layouts. Any other name,
// however much it looks like one ("~kstuff", "~KSTemp", "~kst0badf00d.bak"), is not ours.
#pragma once

#include <string>

namespace kest {

// "~kst"
extern const char* const kPrivateFolderPrefix;

// True for a private folder's own name (no path): "~kst" and eight lower-case hex digits.
bool IsPrivateFolderName(const std::string& name);

// True for a layout sub-folder's name inside a private folder: decimal digits, no leading zero
// (but "0" itself), at most five of them.
bool IsPrivateSubFolderName(const std::string& name);

// True when `path` (a full Windows path, without "\??\"; a trailing backslash allowed) is a
// private folder, one of its layout sub-folders, or a file directly in either: the only places
// where the run's own temporary and kept files, and their restart entries, can be.
bool LiesInPrivateFolder(const std::string& path);

}  // namespace kest
