// Searches in 8-bit text of an ANSI code page. In a double-byte code page a lead byte and the
// byte after it form one character, so the trail byte of such a character never matches the
// byte searched for (in code page 932 a trail byte may be "\", "[" or "]").
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kest {

class CMbcsSearch {
  public:
    static constexpr std::size_t npos = std::string_view::npos;

    explicit CMbcsSearch(unsigned codePage);
    // The search for the code page in force: the script override, else the system's.
    static CMbcsSearch Active();

    bool IsDoubleByte() const { return m_leadBytes != nullptr; }
    bool IsLeadByte(unsigned char byte) const { return m_leadBytes && (*m_leadBytes)[byte]; }

    // First `ch` (an ASCII character) at or after `from`, which must be a character boundary.
    std::size_t Find(std::string_view text, std::size_t from, char ch) const;
    // First CR LF pair at or after `from`.
    std::size_t FindCrLf(std::string_view text, std::size_t from) const;
    // Last `ch` in the text.
    std::size_t FindLast(std::string_view text, char ch) const;
    // The value brackets of a line: the first "[" at or after `from`, with no "[" after it,
    // and the first "]" after that "[", with no "]" after it. False when the line has no such
    // pair. One pass over the line.
    bool FindBracketPair(std::string_view line, std::size_t from, std::size_t& open,
                         std::size_t& close) const;
    // Number of CR LF pairs before `end`.
    std::size_t CountCrLf(std::string_view text, std::size_t end) const;

  private:
    // One flag per byte value; null for a single-byte code page.
    const std::array<bool, 256>* m_leadBytes;
};

// True for the double-byte code pages whose lead bytes are known here (932, 936, 949, 950).
bool IsDoubleByteCodePage(unsigned codePage);

// Overrides the system's code page for script text (tests, kestscript --codepage); 0 clears it.
void SetScriptCodePage(unsigned codePage);
void ClearScriptCodePage();
// The code page that script text is read in.
unsigned ScriptCodePage();

}  // namespace kest
