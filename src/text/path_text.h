// Path text in the ANSI code page in force: a double-byte character counts as one unit, so its
// trail byte is never taken for a backslash (in code page 932 a trail byte may be 0x5C).
#pragma once

#include <string>

namespace kest {

// True when the last character of `path` is a backslash.
bool EndsWithBackslash(const std::string& path);

// The file name part of a path: after the last backslash, slash or colon, without the last dot
// and what follows it.
std::string BaseNameOfPath(const std::string& path);

// The text up to and including the last backslash: a file's folder ("dir\" for "dir\file");
// empty when there is none.
std::string FolderOfPath(const std::string& path);

// True for a drive's root level, "C:\".
bool IsDriveRoot(const std::string& level);

// The folder in which a level (a path ending in a backslash) would be created: "C:\a\" for
// "C:\a\b\", ".\" for a relative level of one step; empty for a drive's root, which cannot be.
std::string FolderOfLevel(const std::string& level);

// True for a path that names one place whatever the current drive and directory: a drive
// letter, a colon and a backslash ("C:\...", also "C:\" alone), or a UNC share
// ("\\server\share" or "\\server\share\..." with a server and a share that are not empty).
// A drive-relative ("C:dir"), rooted ("\dir"), relative path, and the device namespaces
// ("\\?\", "\\.\") are not.
bool IsFullyQualifiedPath(const std::string& path);

// ASCII letters in upper case, as Windows compares names and keywords without regard to case;
// the bytes of a double-byte character stay as they are.
std::string UpperAscii(const std::string& text);

// True when `name` (one level of a path, or a file name) names a device in every folder, as
// Windows treats it: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$ or CONOUT$, in any
// case, with any extension or a colon after it, and with trailing blanks ("NUL.log", "con:",
// "LPT1 .txt").
bool IsReservedDeviceName(const std::string& name);

}  // namespace kest
