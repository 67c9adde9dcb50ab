/*
 * Turns a clean-up's files and folders into a line-based text, stores it through a temporary file
 * and a rename, and on a later start parses it and decides whether to act on it. ReadCleanUpMarker
 * gathers the marker text, the script's bytes and its records, and passes them to
 * JudgeCleanUpMarker. The judge tests form, then containment in the setup folder, then the
 * script's identity, then the names against the script, and the first failure ends it. Its parsing
 * mirrors FormatCleanUpMarker, so the two must change together.
 */
#include "run/cleanup_marker.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <set>

#include "paths/path_rules.h"
#include "platform/platform.h"
#include "script/client_kest_script.h"
#include "text/mbcs_search.h"

namespace kest {

const char* const kCleanUpMarker = "~kstclean";

namespace {

// A relative name beside the final one, so that the rename stays within one folder.
const char* const kTemporaryMarker = "~kstclean.new";
const char* const kScriptName = "Setup.qsx";
const char* const kHeader = "KSTCLEAN 1";
// Shows that the text is complete: one cut off exactly at a line end would still have only ended
// lines, but would lack this last one.
const char* const kEnd = "END";

// The lines of `text`, each ended by CR LF; `whole` is false when the last one has no end.
std::vector<std::string> Lines(const std::string& text, bool& whole) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    // "A\r\nB" gives {"A"} with `whole` false, and "A\r\n" gives {"A"} with `whole` true. Empty
    // text gives no lines and stays whole, so the caller must also check the count.
    whole = true;
    while (from < text.size()) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) {
            whole = false;
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

// True for a name that stays inside the setup folder: relative, no drive, stream or device
// colon, no "." or ".." level, no empty level, no slash.
bool StaysInside(const std::string& name) {
    if (name.empty() || name.find(':') != std::string::npos ||
        name.find('/') != std::string::npos) {
        return false;
    }
    // In some double-byte code pages the second byte of a character can equal the backslash, so a
    // plain byte search could split a name in the middle of a character.
    const CMbcsSearch search = CMbcsSearch::Active();
    std::size_t from = 0;
    while (true) {
        std::size_t end = search.Find(name, from, '\\');
        if (end == CMbcsSearch::npos) end = name.size();
        const std::string level = name.substr(from, end - from);
        // "res\a.ico" passes as levels "res" and "a.ico". "res\..\x" fails at "..", "\x" fails at
        // its empty first level, and "res\" fails at its empty last one.
        if (level.empty() || level == "." || level == "..") return false;
        if (end == name.size()) return true;
        from = end + 1;
    }
}

CMarkerReading Discard(const std::string& reason) {
    CMarkerReading reading;
    reading.verdict = CMarkerVerdict::Discard;
    reading.reason = reason;
    return reading;
}

// The verdict keeps its default of None. The reason is what separates a marker that was found but
// unusable from one that is absent.
CMarkerReading NoMarker(const std::string& reason) {
    CMarkerReading reading;
    reading.reason = reason;
    return reading;
}

}  // namespace

CScriptIdentity IdentityOfScript(const std::string& bytes) {
    CScriptIdentity identity;
    identity.size = bytes.size();
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // The bytes must be read as unsigned: a sign-extended value above 0x7F would change the upper
    // bits of the hash and no longer match recorded markers. The multiplication wraps at 64 bits
    // by design.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    identity.hash = hash;
    return identity;
}

std::vector<std::string> SetupSubFolders(const CKestFilesRecordList& records) {
    std::set<std::string> folders;
    const CMbcsSearch search = CMbcsSearch::Active();
    for (const auto& record : records) {
        for (const std::string& listed : record->GetFiles()) {
            const std::string name = InstalledName(listed);
            std::size_t backslash = search.FindLast(name, '\\');
            // Climbs one level per pass: "a\b\c.txt" adds "a\b", then "a". A backslash at position
            // 0 ends the climb, since the folder before it would be empty.
            while (backslash != CMbcsSearch::npos && backslash > 0) {
                const std::string folder = name.substr(0, backslash);
                folders.insert(folder);
                backslash = search.FindLast(folder, '\\');
            }
        }
    }
    std::vector<std::string> deepestFirst(folders.begin(), folders.end());
    // A folder's path is longer than its parent's, so sorting by length puts children first, and a
    // parent can be empty by the time its turn comes. Folders of equal length come in no fixed
    // order.
    std::sort(deepestFirst.begin(), deepestFirst.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return deepestFirst;
}

std::string FormatCleanUpMarker(const CCleanUpMarker& marker, const CScriptIdentity& script) {
    // The longest line is 7 characters of "SCRIPT ", 20 digits, a space, 16 hex digits and the
    // zero: 45 bytes. The hash is padded and lower case, as the judge's scan expects.
    char identity[64];
    std::snprintf(identity, sizeof identity, "SCRIPT %" PRIu64 " %016" PRIx64, script.size,
                  script.hash);
    std::string text = std::string(kHeader) + "\r\n" + identity + "\r\n";
    text += "RESULT " + std::to_string(marker.result) + (marker.restartNeeded ? " restart" : "") +
            "\r\n";
    // The letter and tab make a two-character prefix, which the judge cuts off again to get the
    // name.
    for (const std::string& name : marker.names) text += "F\t" + name + "\r\n";
    for (const std::string& folder : marker.subFolders) text += "D\t" + folder + "\r\n";
    return text + kEnd + "\r\n";
}

CMarkerReading JudgeCleanUpMarker(const std::string& text, bool scriptPresent,
                                  const std::string& scriptBytes,
                                  const CKestFilesRecordList* scriptRecords) {
    if (text.empty()) return NoMarker("the clean-up marker is empty");
    bool whole = true;
    const std::vector<std::string> lines = Lines(text, whole);
    // Whole: the header, the script, the result, the names, and the end line.
    if (!whole || lines.size() < 4 || lines[0] != kHeader || lines.back() != kEnd) {
        return NoMarker("the clean-up marker is not whole");
    }
    CScriptIdentity recorded;
    // Sixteen hex digits and the terminating zero.
    char hexHash[17] = {};
    unsigned long long size = 0;
    if (std::sscanf(lines[1].c_str(), "SCRIPT %llu %16[0-9a-f]", &size, hexHash) != 2) {
        return NoMarker("the clean-up marker is not whole");
    }
    recorded.size = size;
    recorded.hash = std::strtoull(hexHash, nullptr, 16);
    CCleanUpMarker marker;
    int result = -1;
    char restart[16] = {};
    // "RESULT 2" gives one field and "RESULT 2 restart" gives two, so the count itself carries the
    // restart flag. Results outside 0 to 3 are refused.
    const int fields = std::sscanf(lines[2].c_str(), "RESULT %d %15s", &result, restart);
    if (fields < 1 || result < 0 || result > 3 ||
        (fields == 2 && std::string(restart) != "restart")) {
        return NoMarker("the clean-up marker is not whole");
    }
    marker.result = result;
    marker.restartNeeded = fields == 2;
    // Starts after the header, script and result lines and stops before the end line.
    for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A line with nothing after its prefix gives an empty name, which StaysInside then
        // refuses.
        const std::string name = line.size() > 2 ? line.substr(2) : std::string();
        if (line.compare(0, 2, "F\t") == 0) {
            marker.names.push_back(name);
        } else if (line.compare(0, 2, "D\t") == 0) {
            marker.subFolders.push_back(name);
        } else {
            return NoMarker("the clean-up marker is not whole");
        }
        // Tested before the script is looked at, because when the script is gone there are no
        // records to compare with and this is the only check on where the names lead.
        if (!StaysInside(name)) {
            return Discard("the clean-up marker names " + name +
                           ", which is not inside the setup folder: it is ignored whole");
        }
    }

    if (!scriptPresent) {
        // Killed after the script, which goes last: only the marker itself was left to remove.
        if (std::find(marker.names.begin(), marker.names.end(), kScriptName) ==
            marker.names.end()) {
            return Discard("the clean-up marker belongs to no Setup.qsx present");
        }
        CMarkerReading reading;
        reading.verdict = CMarkerVerdict::Finish;
        reading.marker = marker;
        return reading;
    }
    // The records are consulted only after the bytes match, so a changed script is reported as
    // another script even when it also fails to load.
    if (!(IdentityOfScript(scriptBytes) == recorded)) {
        return Discard("the clean-up marker was made for another Setup.qsx (" +
                       std::to_string(recorded.size) + " bytes) than the one present (" +
                       std::to_string(scriptBytes.size()) + " bytes)");
    }
    if (!scriptRecords) return Discard("the Setup.qsx that the clean-up marker names is not valid");
    // The script is seeded here because its records need not list it. Names are compared byte for
    // byte, so the marker must spell them exactly as GetFiles does, including case.
    std::set<std::string> files = {kScriptName};
    for (const auto& record : *scriptRecords) {
        for (const std::string& name : record->GetFiles()) files.insert(name);
    }
    const std::vector<std::string> folders = SetupSubFolders(*scriptRecords);
    for (const std::string& name : marker.names) {
        if (!files.count(name)) {
            return Discard("the clean-up marker names " + name +
                           ", which Setup.qsx does not list: it is ignored whole");
        }
    }
    for (const std::string& folder : marker.subFolders) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            return Discard("the clean-up marker names the folder " + folder +
                           ", which no name of Setup.qsx passes through: it is ignored whole");
        }
    }
    CMarkerReading reading;
    reading.verdict = CMarkerVerdict::Finish;
    reading.marker = marker;
    return reading;
}

CMarkerReading ReadCleanUpMarker() {
    IFileSystem& files = Files();
    std::string text;
    const CResult read = files.ReadWholeFile(kCleanUpMarker, text);
    if (!read) {
        CPathInfo info;
        // A failed read alone does not tell an absent marker from an unreadable one. Absent gives
        // a plain None without a reason; present gives None with the read error for the log.
        return files.QueryPath(kCleanUpMarker, info)
                   ? NoMarker("the clean-up marker cannot be read: " +
                              ErrorText(read.Error(), CErrorTextForm::OneLine))
                   : CMarkerReading();
    }
    std::string scriptBytes;
    CPathInfo info;
    // A directory of that name counts as no script.
    const bool scriptPresent = files.QueryPath(kScriptName, info) && !info.isDirectory;
    if (scriptPresent && !files.ReadWholeFile(kScriptName, scriptBytes)) {
        return Discard("the Setup.qsx that the clean-up marker names cannot be read");
    }
    std::unique_ptr<CKestFilesRecordList> records;
    if (scriptPresent) {
        CClientKestScript script;
        std::string creator;
        // Null records tell the judge that the script is present but did not load.
        if (!script.LoadScriptText(scriptBytes, creator, records)) records.reset();
    }
    return JudgeCleanUpMarker(text, scriptPresent, scriptBytes, records.get());
}

bool WriteCleanUpMarker(const std::string& text) {
    IFileSystem& files = Files();
    BestEffort(files.RemoveFile(kTemporaryMarker));  // of a run killed while writing it
    std::unique_ptr<IHeldFile> file;
    if (!files.CreateHeldFile(kTemporaryMarker, file)) return false;
    // On the disk before it is renamed into place and any setup file is deleted: a power cut
    // never leaves a marker whose text was lost while the files it names are gone.
    const bool written = file->Append(text) && file->Flush();
    // Closes the file before the rename, which Windows can refuse while a handle is open.
    file.reset();
    if (written && files.MoveReplace(kTemporaryMarker, kCleanUpMarker)) return true;
    // Reached when the write, the flush or the rename failed. An earlier marker under the final
    // name is not removed here.
    BestEffort(files.RemoveFile(kTemporaryMarker));
    return false;
}

void RemoveCleanUpMarker() {
    IFileSystem& files = Files();
    BestEffort(files.RemoveFile(kCleanUpMarker));
    BestEffort(files.RemoveFile(kTemporaryMarker));
}

}  // namespace kest
