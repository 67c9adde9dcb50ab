// The journal of one group's install, kept in the run's private folder in the destination
// (private_folder.h). It is written ahead of what it announces, and read by the next run into
// that destination when the run that wrote it has died.
//
// What a journal may make a later run do is bound tightly, since whoever can write into a
// destination can write a file called "journal" too:
// - a header names the format's version, a random run id, the private folder's own name and the
//   destination's identity (and, for people, its path);
// - every line carries a checksum over itself and everything before it, so a line can be neither
//   changed nor moved; a last line cut short (a kill or a power cut while it was written) ends
//   the journal, a bad line before good ones makes the whole journal count as foreign;
// - names are relative: a copy or a kept file is a name in the private folder ("t1", "0\t1"), a
//   target or a level a name below the destination; no ".", "..", drive, stream or empty step.
//   Whoever acts on a journal joins them to the folder and the destination where it found it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kest {

extern const char* const kJournalName;  // "journal"

enum class CJournalKind : char {
    Level = 'D',      // `path`: a level below (or at) the destination that the group created
    Keep = 'K',       // `path` keeps the file at `target` (its attributes `attributes`), which
                      // `placed` replaces
    New = 'N',        // the copy `path` (`placed`) goes to `target`, where no file was
    Placed = 'P',     // `target` holds the group's file
    Restart = 'R',    // the copy `path` (`placed`) replaces `target` at the next restart, once the
                      // group has committed
    Committed = 'C',  // every file is in place: the group stays (its stamp follows)
};

struct CJournalRecord {
    CJournalKind kind = CJournalKind::Committed;
    std::string path;    // Keep, New, Placed, Restart: in the private folder; Level: below the
                         // destination ("" is the destination itself), ending in a backslash
    std::string target;  // below the destination
    std::uint32_t attributes = 0;  // of a kept file; 0 when not known
    CFileStamp placed;             // the group's copy, as it was when it went into place
};

struct CJournalHeader {
    std::uint64_t runId = 0;
    std::string folderName;       // "~kst0badf00d"
    CFileIdentity destination;    // the destination folder's identity
    std::string destinationPath;  // as the run spelled it; only for people to read
};

// Writes a journal's lines, each with its checksum over everything written before.
class CJournalWriter {
  public:
    std::string Header(const CJournalHeader& header);
    std::string Record(const CJournalRecord& record);

  private:
    std::uint64_t m_sum = 0;
};

struct CJournalReading {
    bool valid = false;
    std::string problem;  // why it is not (for the log)
    CJournalHeader header;
    std::vector<CJournalRecord> records;
};

// Reads a journal's text: a valid header, then every whole record with a right checksum and
// names that stay where they belong.
CJournalReading ReadJournal(const std::string& text);

// True for a name in a private folder that a run makes: "t1", "k2", or either in a layout
// sub-folder ("3\t769").
bool IsPrivateFileName(const std::string& name);
// True for a name below a destination that names no place outside it: steps that are not
// empty, ".", ".." or a private folder, with no drive, stream, slash or control character.
// `level` allows (and requires) a final backslash, and allows "" (the destination itself).
bool IsNameBelowDestination(const std::string& name, bool level);

}  // namespace kest
