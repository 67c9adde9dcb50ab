/*
 * Turns a header and records into tab-separated lines ending in a chained checksum, and reads such
 * text back under strict rules. The writer's one piece of state is the running sum: Header starts
 * it and Record carries it on, so the header comes first and lines must reach the file in the
 * order they were made. ReadJournal repeats the same chain and checks a line's sum before its
 * fields are parsed. A bad last record is dropped, while other damage to a whole line makes the
 * journal invalid.
 */
#include "transaction/install_journal.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "transaction/private_folder.h"
#include "text/mbcs_search.h"

namespace kest {

const char* const kJournalName = "journal";

namespace {

const char* const kMagic = "KSTJ";
const char* const kVersion = "2";

// FNV-1a, 64 bits: it tells a line that a cut or a stray write has changed, and nothing more.
// What keeps a stranger's journal out is where it lies and who may write there.
constexpr std::uint64_t kSumStart = 0xcbf29ce484222325ull;
// Taking the earlier sum as a parameter is what makes the chain: summing "ab" equals summing "a"
// and then "b" from that result. Bytes are read as unsigned so that those above 0x7f are not
// sign-extended before the XOR.
std::uint64_t Sum(std::uint64_t sum, const std::string& bytes) {
    for (unsigned char c : bytes) {
        sum ^= c;
        sum *= 0x100000001b3ull;
    }
    return sum;
}

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIx64, value);
    return text;
}

bool ParseHex(const std::string& text, std::uint64_t& value) {
    // Sixteen digits fill 64 bits exactly, so the shift below loses nothing. Only lowercase is
    // accepted, as Hex writes it: "1f" gives 1, then 1 * 16 + 15 = 31.
    if (text.empty() || text.size() > 16) return false;
    value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return false;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        // Empty fields are kept, so a Committed record still has five, with the second and third
        // empty. For the last field the count runs past the end and substr stops at the end of the
        // line.
        fields.push_back(line.substr(from, tab - from));
        if (tab == std::string::npos) return fields;
        from = tab + 1;
    }
}

std::string StampText(const CFileStamp& stamp) {
    return Hex(stamp.id.volume) + ":" + Hex(stamp.id.file) + ":" + Hex(stamp.size) + ":" +
           Hex(stamp.lastWrite);
}

bool ParseStamp(const std::string& text, CFileStamp& stamp) {
    std::uint64_t parts[4];
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three numbers must end at a colon and the fourth takes the rest, so "1:2:3"
        // fails for want of a third colon and "1:2:3:4:5" because "4:5" is not hex. `stamp` is
        // written only once all four are read.
        const std::size_t colon = i < 3 ? text.find(':', from) : text.size();
        if (colon == std::string::npos) return false;
        if (!ParseHex(text.substr(from, colon - from), parts[i])) return false;
        from = colon + 1;
    }
    stamp.id.volume = parts[0];
    stamp.id.file = parts[1];
    stamp.size = parts[2];
    stamp.lastWrite = parts[3];
    return true;
}

// The steps of a relative name, split at backslashes (a double-byte character counts as one).
std::vector<std::string> Steps(const std::string& name) {
    const CMbcsSearch search = CMbcsSearch::Active();
    std::vector<std::string> steps;
    std::size_t from = 0;
    while (true) {
        // "a\b\" gives "a", "b" and a last empty step, and "" gives one empty step;
        // IsNameBelowDestination relies on both.
        const std::size_t backslash = search.Find(name, from, '\\');
        steps.push_back(name.substr(from, backslash - from));
        if (backslash == CMbcsSearch::npos) return steps;
        from = backslash + 1;
    }
}

bool IsPlainStep(const std::string& step) {
    // An empty step comes from a leading or doubled backslash, so this also refuses "\a" and
    // "a\\b".
    if (step.empty() || step == "." || step == ".." || IsPrivateFolderName(step)) return false;
    for (unsigned char c : step) {
        if (c < 0x20 || c == ':' || c == '/' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|') {
            return false;
        }
    }
    return true;
}

// Accepts "t1" and "k20" but not "t", "t0" or "t01", so a number has a single spelling. Eleven
// characters are the letter and ten digits, as many as the largest 32-bit number needs.
bool IsCopyOrKeptName(const std::string& name) {
    if (name.size() < 2 || (name[0] != 't' && name[0] != 'k')) return false;
    if (name[1] == '0') return false;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return name.size() <= 11;
}

bool NeedsPath(CJournalKind kind) {
    return kind == CJournalKind::Keep || kind == CJournalKind::New ||
           kind == CJournalKind::Placed || kind == CJournalKind::Restart;
}

// The enum has a fixed underlying type, so casting an arbitrary character is well defined. A new
// kind has to be added here too, or its records are refused on reading.
bool IsKnownKind(char c) {
    switch (static_cast<CJournalKind>(c)) {
        case CJournalKind::Level:
        case CJournalKind::Keep:
        case CJournalKind::New:
        case CJournalKind::Placed:
        case CJournalKind::Restart:
        case CJournalKind::Committed:
            return true;
    }
    return false;
}

// One record's fields (without the checksum); false when they break a rule.
bool ParseRecordFields(const std::vector<std::string>& fields, CJournalRecord& record) {
    if (fields.size() != 5 || fields[0].size() != 1 || !IsKnownKind(fields[0][0])) return false;
    record.kind = static_cast<CJournalKind>(fields[0][0]);
    record.path = fields[1];
    record.target = fields[2];
    std::uint64_t attributes = 0;
    // The upper bound keeps the narrowing to 32 bits below from dropping bits.
    if (!ParseHex(fields[3], attributes) || attributes > 0xffffffffu) return false;
    record.attributes = static_cast<std::uint32_t>(attributes);
    if (!ParseStamp(fields[4], record.placed)) return false;
    if (record.kind == CJournalKind::Committed) {
        return record.path.empty() && record.target.empty();
    }
    if (record.kind == CJournalKind::Level) {
        return record.target.empty() && IsNameBelowDestination(record.path, true);
    }
    return NeedsPath(record.kind) && IsPrivateFileName(record.path) &&
           IsNameBelowDestination(record.target, false);
}

}  // namespace

bool IsPrivateFileName(const std::string& name) {
    const std::size_t backslash = name.find('\\');
    if (backslash == std::string::npos) return IsCopyOrKeptName(name);
    // "3\t769" is tested as "3" and "t769". A second backslash would fall into the latter part,
    // where only digits may follow the letter, so deeper names are refused.
    return IsPrivateSubFolderName(name.substr(0, backslash)) &&
           IsCopyOrKeptName(name.substr(backslash + 1));
}

bool IsNameBelowDestination(const std::string& name, bool level) {
    if (level && name.empty()) return true;
    std::vector<std::string> steps = Steps(name);
    if (level) {
        // A level needs a step and its closing backslash: "a\" splits into "a" and "", and the
        // empty end is removed before the check, while "a" alone fails. For a target the empty end
        // stays, so "a\" and "" are refused there.
        if (steps.size() < 2 || !steps.back().empty()) return false;
        steps.pop_back();
    }
    for (const std::string& step : steps) {
        if (!IsPlainStep(step)) return false;
    }
    return true;
}

std::string CJournalWriter::Header(const CJournalHeader& header) {
    const std::string fields = std::string(kMagic) + "\t" + kVersion + "\t" + Hex(header.runId) +
                               "\t" + header.folderName + "\t" + Hex(header.destination.volume) +
                               ":" + Hex(header.destination.file) + "\t" + header.destinationPath;
    m_sum = Sum(kSumStart, fields);
    return fields + "\t" + Hex(m_sum) + "\r\n";
}

std::string CJournalWriter::Record(const CJournalRecord& record) {
    const std::string fields = std::string(1, static_cast<char>(record.kind)) + "\t" + record.path +
                               "\t" + record.target + "\t" + Hex(record.attributes) + "\t" +
                               StampText(record.placed);
    // The chain moves on with the call, not with the write: if a returned line is left out or
    // written out of order, the sums of the lines after it no longer match.
    m_sum = Sum(m_sum, fields);
    return fields + "\t" + Hex(m_sum) + "\r\n";
}

CJournalReading ReadJournal(const std::string& text) {
    CJournalReading reading;
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) break;  // what follows the last line end was cut short
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    if (lines.empty()) {
        reading.problem = "it has no header";
        return reading;
    }
    // A line's checksum covers its fields and everything before it.
    const auto split = [](const std::string& line, std::string& fields, std::uint64_t& sum) {
        // The checksum holds no tab, so the last tab in the line is the one before it.
        const std::size_t tab = line.rfind('\t');
        if (tab == std::string::npos || !ParseHex(line.substr(tab + 1), sum)) return false;
        fields = line.substr(0, tab);
        return true;
    };
    std::string fields;
    std::uint64_t sum = 0;
    if (!split(lines[0], fields, sum) || Sum(kSumStart, fields) != sum) {
        reading.problem = "its header is damaged or was not written by this program";
        return reading;
    }
    const std::vector<std::string> head = SplitTabs(fields);
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    // The field count is tested before head[4] is touched, here and in the condition below, since
    // a line with a right checksum may still have fewer fields.
    const std::size_t colon = head.size() == 6 ? head[4].find(':') : std::string::npos;
    if (head.size() != 6 || head[0] != kMagic || colon == std::string::npos ||
        !ParseHex(head[2], reading.header.runId) || !IsPrivateFolderName(head[3]) ||
        !ParseHex(head[4].substr(0, colon), volume) || !ParseHex(head[4].substr(colon + 1), file)) {
        reading.problem = "its header is damaged or was not written by this program";
        return reading;
    }
    if (head[1] != kVersion) {
        reading.problem = "it was written in another format (version " + head[1] + ")";
        return reading;
    }
    reading.header.folderName = head[3];
    reading.header.destination = {volume, file};
    reading.header.destinationPath = head[5];

    // Starting from the header's sum ties the records to this header: under another one, the first
    // record's checksum would already fail.
    std::uint64_t running = sum;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        CJournalRecord record;
        const bool good = split(lines[i], fields, sum) && Sum(running, fields) == sum &&
                          ParseRecordFields(SplitTabs(fields), record);
        // With a header and two records, a bad second record ends the loop and the first is still
        // returned as valid; a bad first record rejects the journal and clears the list, so no
        // partial list is returned.
        if (!good) {
            // Only the last line may have been cut short; a bad line before others is no cut.
            if (i + 1 == lines.size()) break;
            reading.problem = "line " + std::to_string(i + 1) + " is damaged or breaks its rules";
            reading.records.clear();
            return reading;
        }
        running = sum;
        reading.records.push_back(record);
    }
    // Set only here, so the early returns above leave the reading invalid. A header without
    // records is valid and gives an empty list.
    reading.valid = true;
    return reading;
}

}  // namespace kest
