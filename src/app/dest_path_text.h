// The destination dialog's logic without a window: the explanatory text that names the group,
// and the path that OK gives back.
#pragma once

#include <string>

// The placeholder in the dialog's text that the group's name replaces.
extern const char* const kFileGroupNamePlaceholder;  // "FILE_GROUP_NAME"

// `text` with every occurrence of the placeholder replaced by `groupName`.
std::string NameFileGroupInText(const std::string& text, const std::string& groupName);

// The path as the dialog returns it: always ending in exactly the backslash it had, or one more.
std::string DestPathAsChosen(const std::string& typed);
