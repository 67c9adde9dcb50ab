// The value PendingFileRenameOperations as Windows keeps it, byte for byte: a REG_MULTI_SZ of
// UTF-16 strings in pairs (the file, then what becomes of it: "!" and the path that it replaces,
// or an empty string to delete it), closed by one more empty string. Windows carries the pairs
// out in order at the next restart. The list is shared with every program on the machine, so it
// is read and written as stored: the entries of others are never converted, reordered or
// rewritten, and a value that is not well formed is never written at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kest {

// One entry, its two strings exactly as stored ("\??\C:\a\t1", "!\??\C:\a\x.dll").
struct CPendingEntry {
    std::u16string from;
    std::u16string to;  // empty: `from` is deleted
};
inline bool operator==(const CPendingEntry& a, const CPendingEntry& b) {
    return a.from == b.from && a.to == b.to;
}

// The entries of a value of type `type` holding `bytes` (UTF-16LE). False, with `problem` saying
// what is wrong, when the value is not a well-formed list: not REG_MULTI_SZ, an odd number of
// bytes, an empty string where a file is named, or no closing empty string. An empty value, or
// one that holds only the closing string, is an empty list.
bool ParsePendingList(const std::string& bytes, std::uint32_t type,
                      std::vector<CPendingEntry>& entries, std::string& problem);
// The entries that a value which is not well formed still names, as far as they can be told
// apart: only to know which files are waiting, never to write it back.
std::vector<CPendingEntry> SalvagePendingList(const std::string& bytes);
// The bytes of a REG_MULTI_SZ value that holds `entries`; Parse gives them back unchanged.
std::string FormatPendingList(const std::vector<CPendingEntry>& entries);

// "\??\" + path and "!\??\" + path, as MoveFileEx writes an entry.
std::u16string PendingFromText(const std::u16string& path);
std::u16string PendingReplaceText(const std::u16string& path);
// The path that one string of an entry names, without its "!" and its "\??\" or "\\?\" prefix
// ("\\?\UNC\server\share" is "\\server\share").
std::u16string PendingEntryPath(const std::u16string& text);

}  // namespace kest
