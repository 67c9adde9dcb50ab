/*
 * Turns the raw bytes of the restart list into entries and back, and plain paths into the list's
 * spelling and back. Reading runs in steps: bytes become UTF-16 units, units are cut at their
 * zeros into strings, and strings are paired into entries. The strict parser and the salvage share
 * the first two steps and differ only in what they make of the strings. No state is kept between
 * calls, and the registry is not touched here.
 */
#include "transaction/pending_list.h"

#include "platform/platform.h"

namespace kest {

namespace {

// The UTF-16 units of `bytes` (little-endian), an odd last byte left out.
std::u16string Units(const std::string& bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Through unsigned char, because a signed byte of 0x80 or more would spread its sign over
        // the high half: E9 00 must give 0x00E9, not 0xFFE9.
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return units;
}

// The strings of a multi-string, each ended by its zero; `ended` tells whether the last had one.
std::vector<std::u16string> Strings(const std::u16string& units, bool& ended) {
    std::vector<std::u16string> strings;
    std::size_t from = 0;
    ended = true;
    while (from < units.size()) {
        std::size_t end = units.find(u'\0', from);
        if (end == std::u16string::npos) {
            ended = false;
            end = units.size();
        }
        strings.push_back(units.substr(from, end - from));
        // For an unterminated last string this lands past the end, which stops the loop.
        from = end + 1;
    }
    return strings;
}

void AppendUnits(std::string& bytes, const std::u16string& text) {
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    // Written for empty text too, so an empty string is exactly one zero unit.
    bytes += '\0';
    bytes += '\0';
}

bool StartsWith(const std::u16string& text, const char16_t* prefix) {
    return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

}  // namespace

bool ParsePendingList(const std::string& bytes, std::uint32_t type,
                      std::vector<CPendingEntry>& entries, std::string& problem) {
    entries.clear();
    problem.clear();
    if (type != kRegTypeMultiSz) {
        problem = type == kRegTypeSz ? "it is a REG_SZ value, not REG_MULTI_SZ"
                  : type == kRegTypeExpandSz
                      ? "it is a REG_EXPAND_SZ value, not REG_MULTI_SZ"
                      : "its type is " + std::to_string(type) + ", not REG_MULTI_SZ";
        return false;
    }
    // Checked before the conversion, which would drop the odd byte silently.
    if (bytes.size() % 2 != 0) {
        problem = "it holds an odd number of bytes (" + std::to_string(bytes.size()) + ")";
        return false;
    }
    bool ended = true;
    const std::vector<std::u16string> strings = Strings(Units(bytes), ended);
    if (!ended) {
        problem = "its last string has no terminating zero";
        return false;
    }
    // Pairs, then the closing empty string.
    std::size_t i = 0;
    // Only the first string of a pair is tested for being empty; an empty second one is a
    // deletion. So "a", "", "" is one deletion and the closing string, while "a", "" uses up its
    // empty string in the pair and fails for want of a closing one.
    while (i < strings.size()) {
        if (strings[i].empty()) {
            if (i + 1 == strings.size()) return true;
            problem = "an empty string stands where a file is named (string " +
                      std::to_string(i + 1) + " of " + std::to_string(strings.size()) + ")";
            entries.clear();
            return false;
        }
        if (i + 1 == strings.size()) break;
        entries.push_back({strings[i], strings[i + 1]});
        i += 2;
    }
    if (strings.empty()) return true;
    problem = "the list does not end with an empty string";
    entries.clear();
    return false;
}

std::vector<CPendingEntry> SalvagePendingList(const std::string& bytes) {
    bool ended = true;
    const std::vector<std::u16string> strings = Strings(Units(bytes), ended);
    std::vector<CPendingEntry> entries;
    // Every string that may name a file counts, whatever its place: a file that one of them
    // names must not be taken for unused.
    for (const std::u16string& text : strings) {
        // The pairing is unknown here, so the empty second string does not mean a deletion, and a
        // replacement's target also lands in `from`, "!" included.
        if (!text.empty()) entries.push_back({text, std::u16string()});
    }
    return entries;
}

std::string FormatPendingList(const std::vector<CPendingEntry>& entries) {
    std::string bytes;
    for (const CPendingEntry& entry : entries) {
        AppendUnits(bytes, entry.from);
        AppendUnits(bytes, entry.to);
    }
    AppendUnits(bytes, std::u16string());
    return bytes;
}

std::u16string PendingFromText(const std::u16string& path) { return u"\\??\\" + path; }

std::u16string PendingReplaceText(const std::u16string& path) { return u"!\\??\\" + path; }

std::u16string PendingEntryPath(const std::u16string& text) {
    std::u16string path = text;
    if (!path.empty() && path[0] == u'!') path.erase(0, 1);
    // The longer prefixes go first: the shorter test also matches them and would leave
    // "UNC\server\share".
    if (StartsWith(path, u"\\??\\UNC\\") || StartsWith(path, u"\\\\?\\UNC\\")) {
        return u"\\\\" + path.substr(8);
    }
    if (StartsWith(path, u"\\??\\") || StartsWith(path, u"\\\\?\\")) path.erase(0, 4);
    return path;
}

}  // namespace kest
