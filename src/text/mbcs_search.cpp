/*
 * Finds ASCII characters and line ends in code page text without mistaking a trail byte for one.
 * The code page selects a static table of lead bytes, or none, and that choice splits the
 * searches: plain byte scans without a table, a walk from character to character with one. Such a
 * walk is right only if it starts on a character boundary. The code page itself comes from a
 * process-wide override or, while that is 0, from the system.
 */
#include "text/mbcs_search.h"

#include <atomic>
#include <cstring>

#include "platform/platform.h"

namespace kest {

namespace {

using LeadTable = std::array<bool, 256>;

constexpr LeadTable MakeLeadTable(unsigned char first1, unsigned char last1, unsigned char first2,
                                  unsigned char last2) {
    LeadTable table{};
    // The counter is wider than a byte, so even a range up to 0xFF would end.
    for (unsigned b = first1; b <= last1; ++b) table[b] = true;
    for (unsigned b = first2; b <= last2; ++b) table[b] = true;
    return table;
}

// Lead-byte ranges of the Windows double-byte ANSI code pages.
constexpr LeadTable kShiftJis = MakeLeadTable(0x81, 0x9F, 0xE0, 0xFC);  // 932
constexpr LeadTable kWideLead = MakeLeadTable(0x81, 0xFE, 0x81, 0xFE);  // 936, 949, 950

const LeadTable* LeadTableFor(unsigned codePage) {
    switch (codePage) {
        case 932:
            return &kShiftJis;
        case 936:
        case 949:
        case 950:
            return &kWideLead;
        default:
            // A code page not listed above is searched byte by byte.
            return nullptr;
    }
}

// 0 stands for no override.
std::atomic<unsigned> g_scriptCodePage{0};

}  // namespace

CMbcsSearch::CMbcsSearch(unsigned codePage) : m_leadBytes(LeadTableFor(codePage)) {}

// The object keeps the table chosen now; a later change of the code page does not reach it.
CMbcsSearch CMbcsSearch::Active() { return CMbcsSearch(ScriptCodePage()); }

std::size_t CMbcsSearch::Find(std::string_view text, std::size_t from, char ch) const {
    const std::size_t size = text.size();
    // Also keeps size - from below from wrapping around.
    if (from >= size) return npos;
    if (!m_leadBytes) {
        const void* hit = std::memchr(text.data() + from, ch, size - from);
        return hit ? static_cast<const char*>(hit) - text.data() : npos;
    }
    std::size_t i = from;
    while (i < size) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == static_cast<unsigned char>(ch)) return i;
        // In code page 932 the bytes 0x83 0x5C 0x5C hold a backslash at index 2, not 1: the lead
        // byte 0x83 takes the next byte with it. A lead byte at the very end counts as one byte,
        // so i never passes size.
        i += ((*m_leadBytes)[byte] && i + 1 < size) ? 2 : 1;
    }
    return npos;
}

std::size_t CMbcsSearch::FindCrLf(std::string_view text, std::size_t from) const {
    const std::size_t size = text.size();
    if (!m_leadBytes) {
        std::size_t i = from;
        while (i < size) {
            const void* hit = std::memchr(text.data() + i, '\r', size - i);
            if (!hit) return npos;
            i = static_cast<const char*>(hit) - text.data();
            if (i + 1 < size && text[i + 1] == '\n') return i;
            // A CR without LF is no line end; the search goes on behind it.
            ++i;
        }
        return npos;
    }
    std::size_t i = from;
    while (i < size) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\r' && i + 1 < size && text[i + 1] == '\n') return i;
        i += ((*m_leadBytes)[byte] && i + 1 < size) ? 2 : 1;
    }
    return npos;
}

std::size_t CMbcsSearch::FindLast(std::string_view text, char ch) const {
    if (!m_leadBytes) return text.rfind(ch);
    // Character boundaries are only known from the start, so walk forward.
    std::size_t last = npos;
    // The match is a single-byte character, so i + 1 is a boundary again.
    for (std::size_t i = Find(text, 0, ch); i != npos; i = Find(text, i + 1, ch)) last = i;
    return last;
}

// Only the result tells whether the pair is usable: open and close may already be set when a
// second bracket makes it false. "a[b]c" gives 1 and 3, while "a[b]]" fails at its last byte.
bool CMbcsSearch::FindBracketPair(std::string_view line, std::size_t from, std::size_t& open,
                                  std::size_t& close) const {
    const std::size_t size = line.size();
    close = npos;
    if (!m_leadBytes) {
        // Lines are short: one plain loop beats a memchr call per bracket.
        std::size_t i = from;
        while (i < size && line[i] != '[') ++i;
        if (i >= size) return false;
        open = i;
        for (++i; i < size; ++i) {
            const char byte = line[i];
            if (byte == '[') return false;
            if (byte == ']') {
                if (close != npos) return false;
                close = i;
            }
        }
        return close != npos;
    }
    open = Find(line, from, '[');
    if (open == npos) return false;
    std::size_t i = open + 1;
    while (i < size) {
        const unsigned char byte = static_cast<unsigned char>(line[i]);
        if (byte == '[') return false;
        if (byte == ']') {
            if (close != npos) return false;
            close = i;
        }
        i += ((*m_leadBytes)[byte] && i + 1 < size) ? 2 : 1;
    }
    return close != npos;
}

std::size_t CMbcsSearch::CountCrLf(std::string_view text, std::size_t end) const {
    // A pair that end cuts in two is not counted, and an end past the text counts the whole of it.
    const std::string_view head = text.substr(0, end);
    std::size_t count = 0;
    for (std::size_t i = FindCrLf(head, 0); i != npos; i = FindCrLf(head, i + 2)) ++count;
    return count;
}

bool IsDoubleByteCodePage(unsigned codePage) { return LeadTableFor(codePage) != nullptr; }

void SetScriptCodePage(unsigned codePage) { g_scriptCodePage.store(codePage); }

void ClearScriptCodePage() { g_scriptCodePage.store(0); }

unsigned ScriptCodePage() {
    // Read once, so that an override cleared by another thread in between cannot make this return
    // 0.
    const unsigned chosen = g_scriptCodePage.load();
    return chosen != 0 ? chosen : System().ActiveCodePage();
}

}  // namespace kest
