// A file system that counts the calls made through it and passes each on to another: the counts
// of a run do not depend on the machine or its load, so they tell two programs' work apart where
// their times cannot.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kest {

class CCountingFileSystem : public IFileSystem {
  public:
    explicit CCountingFileSystem(IFileSystem& inner) : m_inner(inner) {}

    // Calls by name ("CopyNew", "HeldFile.Append", ...), and all of them.
    const std::map<std::string, std::uint64_t>& Calls() const { return m_calls; }
    std::uint64_t Total() const;
    // Writes that wait for the disk: every flush of a held file (its appends are buffered) and
    // of a copy.
    std::uint64_t SynchronousWrites() const;
    void Reset() { m_calls.clear(); }

    CResult SetNormalAttributes(const std::string& path) override;
    CResult CopyOver(const std::string& source, const std::string& target,
                     bool failIfExists) override;
    CResult CopyNew(const std::string& source, const std::string& target,
                    std::uint64_t expectedSize, ICopyProgress& progress) override;
    CResult CopyNewHeld(const std::string& source, const std::string& target,
                        std::uint64_t expectedSize, ICopyProgress& progress, CFileStamp& stamp,
                        std::unique_ptr<IWrittenCopy>& copy) override;
    CResult MoveReplace(const std::string& from, const std::string& to) override;
    CResult RemoveFile(const std::string& path) override;
    bool IsDirectory(const std::string& path) override;
    CResult MakeDirectory(const std::string& path) override;
    CResult ReadWholeFile(const std::string& path, std::string& contents) override;
    CResult ReplaceAtRestart(const std::string& from, const std::string& to) override;
    std::string ProgramUsing(const std::string& path) override;
    CResult GetFileIdentity(const std::string& path, CFileIdentity& id) override;
    CResult CreateNewFile(const std::string& path) override;
    CResult MoveNoReplace(const std::string& from, const std::string& to) override;
    CResult SetAttributes(const std::string& path, std::uint32_t attributes) override;
    CResult MakeHardLink(const std::string& link, const std::string& existing) override;
    CResult RemoveEmptyDirectory(const std::string& path) override;
    CResult ListNames(const std::string& folder, const std::string& prefix,
                      std::vector<std::string>& names) override;
    CResult FreeBytes(const std::string& folder, std::uint64_t& bytes) override;
    CResult CreateHeldFile(const std::string& path, std::unique_ptr<IHeldFile>& file) override;
    CResult MakePrivateDirectory(const std::string& path) override;
    CResult GetFileStamp(const std::string& path, CFileStamp& stamp) override;
    CResult QueryAccess(const std::string& path, CAccessFacts& facts) override;
    CResult QueryPath(const std::string& path, CPathInfo& info) override;
    CResult ProbeAccess(const std::string& path, CAccessProbe probe) override;

    void Count(const char* call) { ++m_calls[call]; }

  private:
    IFileSystem& m_inner;
    std::map<std::string, std::uint64_t> m_calls;
};

}  // namespace kest
