// The destination dialog's logic without a window: the explanatory text that names the group,
// and the path that OK gives back.
#pragma once

#include <string>

namespace kest {

// The placeholder in the dialog's text that the group's name replaces.
extern const char* const kFileGroupNamePlaceholder;  // "FILE_GROUP_NAME"

// `text` with every occurrence of the placeholder replaced by `groupName`.
std::string NameFileGroupInText(const std::string& text, const std::string& groupName);

// The path as the dialog returns it: always ending in exactly the backslash it had, or one more.
std::string DestPathAsChosen(const std::string& typed);

// Whether OK may close the dialog with this path (as DestPathAsChosen gives it): only a fully
// qualified path names one place; an empty field or a relative path would name the current
// drive's root or the setup folder.
bool DestPathIsAcceptable(const std::string& chosen);

// The box that says why OK did not close the dialog.
extern const char* const kDestPathNotFullText;

}  // namespace kest
