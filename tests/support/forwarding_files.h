// A file system for tests that passes every call to the one in place when it was made; a test
// derives from it and overrides only the calls it plays with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kest::test {

// Two calls that CRaceFiles overrides, OpenFolder and CopyNewHeld, have no forwarder here, so a
// derived class that leaves them alone gets what kest::IFileSystem itself does for them. One that
// needs the real held folders must pass them to m_real itself, as CRaceFiles does.
class CForwardingFiles : public kest::IFileSystem {
  public:
    // The target is fetched once, before this object can be put in place. Fetching it on each call
    // would return this object once it is installed, and every forwarder would then call itself
    // without end. Made while another test file system is in place, it forwards to that one, so
    // they can be stacked.
    CForwardingFiles() : m_real(kest::Files()) {}
    CResult SetNormalAttributes(const std::string& p) override {
        return m_real.SetNormalAttributes(p);
    }
    CResult CopyOver(const std::string& s, const std::string& t, bool f) override {
        return m_real.CopyOver(s, t, f);
    }
    CResult MoveReplace(const std::string& from, const std::string& to) override {
        return m_real.MoveReplace(from, to);
    }
    CResult RemoveFile(const std::string& p) override { return m_real.RemoveFile(p); }
    bool IsDirectory(const std::string& p) override { return m_real.IsDirectory(p); }
    CResult MakeDirectory(const std::string& p) override { return m_real.MakeDirectory(p); }
    CResult ReadWholeFile(const std::string& p, std::string& c) override {
        return m_real.ReadWholeFile(p, c);
    }
    // A test that must keep restart entries away from the file system below overrides this and
    // DeleteAtRestart together, as CRecordedIdentities does.
    CResult ReplaceAtRestart(const std::string& from, const std::string& to) override {
        return m_real.ReplaceAtRestart(from, to);
    }
    CResult DeleteAtRestart(const std::string& p) override { return m_real.DeleteAtRestart(p); }
    std::string ProgramUsing(const std::string& p) override { return m_real.ProgramUsing(p); }
    CResult GetFileIdentity(const std::string& p, kest::CFileIdentity& id) override {
        return m_real.GetFileIdentity(p, id);
    }
    CResult LongPathName(const std::string& p, std::string& longPath) override {
        return m_real.LongPathName(p, longPath);
    }
    CResult CreateNewFile(const std::string& p) override { return m_real.CreateNewFile(p); }
    CResult MoveNoReplace(const std::string& from, const std::string& to) override {
        return m_real.MoveNoReplace(from, to);
    }
    CResult SetAttributes(const std::string& p, std::uint32_t attributes) override {
        return m_real.SetAttributes(p, attributes);
    }
    CResult MakeHardLink(const std::string& link, const std::string& existing) override {
        return m_real.MakeHardLink(link, existing);
    }
    CResult RemoveEmptyDirectory(const std::string& p) override {
        return m_real.RemoveEmptyDirectory(p);
    }
    CResult ListNames(const std::string& folder, const std::string& prefix,
                      std::vector<std::string>& names) override {
        return m_real.ListNames(folder, prefix, names);
    }
    CResult FreeBytes(const std::string& folder, std::uint64_t& bytes) override {
        return m_real.FreeBytes(folder, bytes);
    }
    // The caller receives the held file that m_real made, not a wrapper, so later work on it does
    // not pass through this object or its overrides.
    kest::CResult CreateHeldFile(const std::string& p,
                                 std::unique_ptr<kest::IHeldFile>& file) override {
        return m_real.CreateHeldFile(p, file);
    }
    CResult MakePrivateDirectory(const std::string& p) override {
        return m_real.MakePrivateDirectory(p);
    }
    CResult GetFileStamp(const std::string& p, kest::CFileStamp& stamp) override {
        return m_real.GetFileStamp(p, stamp);
    }
    CResult QueryAccess(const std::string& p, kest::CAccessFacts& facts) override {
        return m_real.QueryAccess(p, facts);
    }
    CResult QueryPath(const std::string& p, kest::CPathInfo& i) override {
        return m_real.QueryPath(p, i);
    }
    CResult ProbeAccess(const std::string& p, kest::CAccessProbe a) override {
        return m_real.ProbeAccess(p, a);
    }

  protected:
    // Not owned: the file system below must outlive this object. Overrides use it to make the real
    // call and add their own part before or after.
    kest::IFileSystem& m_real;
};

}  // namespace kest::test
