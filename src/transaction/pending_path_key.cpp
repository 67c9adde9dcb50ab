#include "transaction/pending_path_key.h"

#include <vector>

#include "transaction/pending_list.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

// The path's levels, "." dropped and ".." taking back the level before it (never the root).
std::string WithoutDotSteps(const std::string& path) {
    const CMbcsSearch search = CMbcsSearch::Active();
    // The root stays as written: "C:\", "\\server\share\".
    std::size_t rootEnd = 0;
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
        rootEnd = 3;
    } else if (path.compare(0, 2, "\\\\") == 0) {
        std::size_t share = search.Find(path, 2, '\\');
        if (share != CMbcsSearch::npos) share = search.Find(path, share + 1, '\\');
        rootEnd = share == CMbcsSearch::npos ? path.size() : share + 1;
    }
    std::vector<std::string> levels;
    std::size_t from = rootEnd;
    while (from <= path.size()) {
        std::size_t end = search.Find(path, from, '\\');
        if (end == CMbcsSearch::npos) end = path.size();
        const std::string level = path.substr(from, end - from);
        if (level == "..") {
            if (!levels.empty()) levels.pop_back();
        } else if (level != "." && !level.empty()) {
            levels.push_back(level);
        }
        from = end + 1;
    }
    std::string result = path.substr(0, rootEnd);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i > 0) result += '\\';
        result += levels[i];
    }
    return result;
}

// One case for every letter that the file systems fold: ASCII, Latin-1, Greek and Cyrillic.
char16_t Upper(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    return c;
}

std::u16string NormalisedText(const std::u16string& path) {
    std::u16string text = path;
    for (char16_t& c : text) c = c == u'/' ? u'\\' : Upper(c);
    while (text.size() > 3 && text.back() == u'\\') text.pop_back();
    return text;
}

}  // namespace

bool SameFile(const CPendingKey& a, const CPendingKey& b) {
    if (a.hasIdentity && b.hasIdentity) return a.identity == b.identity;
    return a.text == b.text;
}

std::string LongSpelling(const std::string& path) {
    std::string clean = path;
    for (char& c : clean) c = c == '/' ? '\\' : c;
    clean = WithoutDotSteps(clean);
    IFileSystem& files = Files();
    const CMbcsSearch search = CMbcsSearch::Active();
    // The deepest existing level is made long; the levels below it are as given.
    std::string existing = clean;
    std::string rest;
    for (int levels = 0; levels < 64 && !existing.empty(); ++levels) {
        std::string longPath;
        const CResult found = files.LongPathName(existing, longPath);
        if (found) return longPath + rest;
        const std::uint32_t error = found.Code();
        if (error != kFileNotFound && error != kFilePathNotFound) break;
        const std::size_t backslash = search.FindLast(existing, '\\');
        if (backslash == CMbcsSearch::npos || backslash == 0) break;
        rest = existing.substr(backslash) + rest;
        existing.erase(backslash);
        if (existing.size() == 2 && existing[1] == ':') break;  // a drive root is as written
    }
    return clean;
}

bool EntryPathInAnsi(const std::u16string& entryText, std::string& path) {
    return System().WideToAnsi(PendingEntryPath(entryText), path);
}

CPendingKey PendingKeyOfPath(const std::string& path) {
    CPendingKey key;
    key.hasIdentity = static_cast<bool>(Files().GetFileIdentity(path, key.identity));
    std::u16string wide;
    if (System().AnsiToWide(LongSpelling(path), wide)) {
        key.text = NormalisedText(wide);
    } else {
        for (char c : path) key.text += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    return key;
}

CPendingKey PendingKeyOfEntry(const std::u16string& entryText) {
    std::string ansi;
    if (EntryPathInAnsi(entryText, ansi)) return PendingKeyOfPath(ansi);
    // A name that the code page cannot spell: no file of the run's is named so, and only its
    // text can be compared.
    CPendingKey key;
    key.text = NormalisedText(PendingEntryPath(entryText));
    return key;
}

}  // namespace kest
