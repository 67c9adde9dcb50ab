// Mistakes in the form of a script file that the reader's line-by-line notes would misname: a
// file saved as UTF-16, a byte-order mark, line ends other than CR LF. They only explain a
// rejection; what the reader accepts does not depend on them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kest {

// True when the file's bytes are UTF-16 text: a UTF-16 byte-order mark, or the NUL byte beside
// every ASCII character that UTF-16 without a mark has.
bool IsUtf16Text(std::string_view text);

// What is wrong with the form of the line that starts at `lineStart`, where the reader stopped:
// a UTF-8 byte-order mark before the first line, or a lone LF or CR inside the line (the line
// ends of another system). False when the line shows none of these; else `problem` says it and
// `column` (1-based, in bytes) points at it.
bool FindLineFormProblem(std::string_view text, std::size_t lineStart, std::string& problem,
                         int& column);

}  // namespace kest
