// The exact texts of the setup script format. Blanks and "=" inside a keyword are part of it.
#pragma once

#include <string_view>

namespace kest {

inline constexpr std::string_view KEY_CREATING_APPLICATION = "CREATING_APPLICATION = ";
inline constexpr std::string_view KEY_FILE_GROUP = "FILE_GROUP ";
inline constexpr std::string_view KEY_SUB_DIR = "SUB_DIR = ";
inline constexpr std::string_view KEY_LOC_REG_KEY = "LOC_REG_KEY = ";
inline constexpr std::string_view KEY_LOC_REG_ENTRY = "LOC_REG_ENTRY = ";
inline constexpr std::string_view KEY_CLIENT_CONFIRM_PATH = "CLIENT_CONFIRM_PATH = ";
// No blank and no "=": the reader skips whatever stands between these and the "[".
inline constexpr std::string_view KEY_REG_KEY = "REG_KEY";
inline constexpr std::string_view KEY_REG_ENTRY = "REG_ENTRY";
// A file line holds its bracketed name alone.
inline constexpr std::string_view KEY_FILE = "";

inline constexpr std::string_view WORD_RELATIVE_PATH = "RELATIVE_PATH";
inline constexpr std::string_view WORD_ABSOLUTE_PATH = "ABSOLUTE_PATH";
inline constexpr std::string_view WORD_FILES = "FILES";
inline constexpr std::string_view WORD_LAST_UPDATE_ENTRY = "LAST_UPDATE_ENTRY";

inline constexpr std::string_view OPEN_BRACE = "{";
inline constexpr std::string_view CLOSE_BRACE = "}";
inline constexpr std::string_view VALUE_TRUE = "TRUE";
inline constexpr std::string_view VALUE_FALSE = "FALSE";

inline constexpr std::string_view LINE_END = "\r\n";
inline constexpr char INDENT_CHAR = '\t';
inline constexpr std::string_view SEPARATOR_LINE =
    "//////////////////////////////////////////////////////////////////////";
static_assert(SEPARATOR_LINE.size() == 70);

// What the scanning functions return for a missing or malformed line.
inline constexpr std::string_view SCAN_FAILURE_MARK = "ERROR";

}  // namespace kest
