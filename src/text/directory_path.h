// A folder's path as the program joins names to it.
#pragma once

#include <string>

namespace kest {

// Always ends in one backslash that is a character of its own: in a double-byte code page the
// trail byte of a character (0x5C in code page 932) is never taken for it. A folder's path gets
// its backslash here and nowhere else, so a name joined to it never runs into the folder's last
// level.
class CDirectoryPath {
  public:
    // `path` with a backslash appended unless its last character is one (an empty path
    // becomes "\").
    explicit CDirectoryPath(const std::string& path);

    const std::string& Text() const { return m_text; }
    // The path of `name` (a file or a level below) in this folder.
    std::string Join(const std::string& name) const { return m_text + name; }

  private:
    std::string m_text;
};

}  // namespace kest
