// File identity and exclusive creation through Win32, for the file-system service.
#pragma once

#include <string>

#include "platform/platform.h"

namespace kest {

// GetFileInformationByHandle on a handle opened with no access rights, sharing everything, and
// FILE_FLAG_BACKUP_SEMANTICS (so that directories and files in use open too).
bool Win32FileIdentity(const std::string& path, CFileIdentity& id);
// CreateFileA with CREATE_NEW; closed at once.
bool Win32CreateNewFile(const std::string& path);
// GetLongPathNameW of `path`, back in the active code page; false when a name has no spelling
// there (ERROR_NO_UNICODE_TRANSLATION).
bool Win32LongPathName(const std::string& path, std::string& longPath);

}  // namespace kest
