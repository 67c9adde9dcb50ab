// What keeps the install's books to what this program wrote, on Windows: file stamps read
// without following a link, private folders with a protected access list, and the owner and
// access list of a folder or file read as CAccessFacts.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kest {

bool Win32GetFileStamp(const std::string& path, CFileStamp& stamp);
// The stamp and attributes of an open file or folder, without a query of its volume (which Wine
// answers at ten times the cost of an open). False, with the last error set, when it fails.
bool Win32StampOfHandle(HANDLE file, CFileStamp& stamp, DWORD& attributes);
bool Win32MakePrivateDirectory(const std::string& path);
bool Win32QueryAccess(const std::string& path, CAccessFacts& facts);
// A new file held without sharing, with a protected access list of its own: only System, the
// Administrators and us may open it, whatever its folder passes on.
std::unique_ptr<IHeldFile> Win32CreateProtectedHeldFile(const std::wstring& path);
// Calls `make` with the protected security descriptor of a new private folder in the folder
// `parent` (what it passes on to its files included) or of a new held file; what `make` gives.
BOOL Win32WithPrivateDescriptor(HANDLE parent, bool folder,
                                const std::function<BOOL(PSECURITY_DESCRIPTOR)>& make);

// The decision itself, apart from where the descriptor came from: `descriptor`'s owner and the
// rights its access list grants, seen from the account `us`. Tests give it descriptors of their
// own, since Wine enforces and keeps no access lists of its own.
CAccessFacts AccessFactsOf(PSECURITY_DESCRIPTOR descriptor, PSID us);

}  // namespace kest
