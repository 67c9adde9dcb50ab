/*
 * Prepares the text the destination dialog shows and turns what was typed into the path it
 * returns. DestPathAsChosen runs first, and DestPathIsAcceptable then judges its result.
 */
#include "app/dest_path_text.h"

#include <cstring>

#include "text/directory_path.h"
#include "text/path_text.h"

namespace kest {

const char* const kFileGroupNamePlaceholder = "FILE_GROUP_NAME";

std::string NameFileGroupInText(const std::string& text, const std::string& groupName) {
    const std::size_t placeholderLength = std::strlen(kFileGroupNamePlaceholder);
    std::string result;
    std::size_t from = 0;
    // Each round copies the text before a match, then the name, and moves past the 15 characters
    // of the placeholder: a match at 2 resumes the search at 17.
    for (;;) {
        std::size_t at = text.find(kFileGroupNamePlaceholder, from);
        if (at == std::string::npos) break;
        result.append(text, from, at - from);
        result += groupName;  // never searched again: a name holding the placeholder stays
        from = at + placeholderLength;
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string DestPathAsChosen(const std::string& typed) { return CDirectoryPath(typed).Text(); }

bool DestPathIsAcceptable(const std::string& chosen) { return IsFullyQualifiedPath(chosen); }

const char* const kDestPathNotFullText =
    "Please enter a full path, such as C:\\Program Files\\App, or a network share such as "
    "\\\\server\\share\\App.";

}  // namespace kest
