// The states a power cut can leave on the disk after a recorded run (recording_files.h), built on
// a fresh copy of the tree the run started from.
//
// The model:
// - Changes of names (folders made and removed, files made, renamed, linked, deleted, attributes
//   set) and of the restart list reach the disk in the order they were made: a power cut keeps
//   some first part of them (a prefix model, as a journalling file system that orders its
//   metadata gives). Every prefix is a state, so every flush boundary and every point between two
//   flushes is tried.
// - A file's data is on the disk only once it was flushed after its last write. Data written and
//   not yet flushed may have reached the disk whole, or not at all while its name and size did
//   (the file is empty), or not while the room was allotted (zeros). Appended data that was not
//   flushed may be there whole, gone, cut off in its last line, or zeros.
#pragma once

#ifndef _WIN32

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/forwarding_files.h"
#include "support/recording_files.h"

namespace kest::test {

// What became of copies' data that was not flushed.
enum class CCopyData { Whole, Empty, Zeros };
// What became of appended data that was not flushed.
enum class CAppendedTail { Whole, Gone, Torn, Zeros };

struct CCrashState {
    std::size_t reached = 0;  // ops[0, reached) are on the disk
    CCopyData copies = CCopyData::Whole;
    CAppendedTail appended = CAppendedTail::Whole;
};

// Every state a power cut can leave during `ops`: each prefix, with every way its unflushed data
// can have gone (only the ways that differ, where nothing is unflushed).
std::vector<CCrashState> CrashStates(const std::vector<CDiskOp>& ops);
// "after op 12 (rename a -> b), copies empty, appended data torn", for a failure's trace.
std::string Describe(const CCrashState& state, const std::vector<CDiskOp>& ops,
                     const std::string& root);
// The number of the first op after which the group's commit record is on the disk (a flushed
// journal holds a commit record); ops.size() + 1 when it never is.
std::size_t CommitDurableAt(const std::vector<CDiskOp>& ops);

// A tree as it stood: every folder and file below a root, with what a replay needs of each.
struct CTreeEntry {
    std::string relative;  // with "/"
    bool folder = false;
    std::string bytes;
    unsigned mode = 0;
    timespec mtime{};
    ino_t ino = 0;
};
std::vector<CTreeEntry> SnapshotTree(const std::string& root);

// Builds `state` in the empty folder `replayRoot`: `initial` (taken of `recordRoot`), then the
// ops it reached, with paths below `recordRoot` moved below `replayRoot`; the restart list in the
// registry in place is set as the state has it. `identities` maps the replay's file numbers to
// those the recorded run saw, so that the books' stamps can be compared (CRecordedIdentities).
// False (with a test failure) when the state cannot be built.
bool BuildCrashState(const std::vector<CTreeEntry>& initial, const std::string& recordRoot,
                     const std::vector<CDiskOp>& ops, const CCrashState& state,
                     const std::string& replayRoot,
                     std::map<std::uint64_t, std::uint64_t>& identities);

// A file system that shows files by the identities the recorded run saw (a replayed file is a
// new file on the disk, with a number of its own): stamps and identities are mapped back; a file
// the recording never saw gets a number no recorded file has. Its folders are the seam's
// stand-ins, so recovery's every act is a path call through here.
class CRecordedIdentities : public CForwardingFiles {
  public:
    explicit CRecordedIdentities(const std::map<std::uint64_t, std::uint64_t>& identities)
        : m_identities(identities) {}
    CResult GetFileStamp(const std::string& p, CFileStamp& stamp) override;
    CResult GetFileIdentity(const std::string& p, CFileIdentity& id) override;
    // The restart list is the test's registry, as for the recorded run.
    CResult ReplaceAtRestart(const std::string& from, const std::string& to) override {
        return AddToRestartList(from, to);
    }
    CResult DeleteAtRestart(const std::string& path) override { return AddToRestartList(path, ""); }

  private:
    std::uint64_t Map(std::uint64_t file) const;
    const std::map<std::uint64_t, std::uint64_t>& m_identities;
};

}  // namespace kest::test

#endif
