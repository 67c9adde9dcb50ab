// JSON text for the program's reports. Strings of the ANSI code page become JSON strings of ASCII
// alone, every other character a \u escape of its UTF-16 code unit, so that a document reads the
// same through a console, a pipe or a file whatever their code page.
#pragma once

#include <cstdint>
#include <string>

namespace kest {

// `ansi` as a quoted JSON string. A byte that the code page cannot read becomes U+FFFD.
std::string JsonString(const std::string& ansi);

// Writes one JSON document on one line, member by member: `{"a": 1, "b": ["x"]}`. Objects and
// arrays are opened and closed in order; a name is given for a member of an object and left
// out (null) for an element of an array.
class CJsonWriter {
  public:
    void BeginObject(const char* name = nullptr) { Open(name, '{'); }
    void EndObject() { Close('}'); }
    void BeginArray(const char* name = nullptr) { Open(name, '['); }
    void EndArray() { Close(']'); }
    void String(const char* name, const std::string& ansi);
    void Number(const char* name, std::uint64_t value);
    void Bool(const char* name, bool value);
    void Null(const char* name);
    // The document so far.
    const std::string& Text() const { return m_text; }

  private:
    void Member(const char* name);
    void Open(const char* name, char bracket);
    void Close(char bracket);

    std::string m_text;
    bool m_first = true;  // nothing written yet in the object or array that is open
};

}  // namespace kest
