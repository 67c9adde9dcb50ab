// A file system for tests that passes every call to the one in place when it was made; a test
// derives from it and overrides only the calls it plays with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kest::test {

class CForwardingFiles : public kest::IFileSystem {
  public:
    CForwardingFiles() : m_real(kest::Files()) {}
    bool SetNormalAttributes(const std::string& p) override {
        return m_real.SetNormalAttributes(p);
    }
    bool CopyOver(const std::string& s, const std::string& t, bool f) override {
        return m_real.CopyOver(s, t, f);
    }
    bool MoveReplace(const std::string& from, const std::string& to) override {
        return m_real.MoveReplace(from, to);
    }
    bool RemoveFile(const std::string& p) override { return m_real.RemoveFile(p); }
    bool IsDirectory(const std::string& p) override { return m_real.IsDirectory(p); }
    bool MakeDirectory(const std::string& p) override { return m_real.MakeDirectory(p); }
    bool ReadWholeFile(const std::string& p, std::string& c) override {
        return m_real.ReadWholeFile(p, c);
    }
    bool ReplaceAtRestart(const std::string& from, const std::string& to) override {
        return m_real.ReplaceAtRestart(from, to);
    }
    bool DeleteAtRestart(const std::string& p) override { return m_real.DeleteAtRestart(p); }
    std::string ProgramUsing(const std::string& p) override { return m_real.ProgramUsing(p); }
    bool GetFileIdentity(const std::string& p, kest::CFileIdentity& id) override {
        return m_real.GetFileIdentity(p, id);
    }
    bool LongPathName(const std::string& p, std::string& longPath) override {
        return m_real.LongPathName(p, longPath);
    }
    bool CreateNewFile(const std::string& p) override { return m_real.CreateNewFile(p); }
    bool MoveNoReplace(const std::string& from, const std::string& to) override {
        return m_real.MoveNoReplace(from, to);
    }
    bool SetAttributes(const std::string& p, std::uint32_t attributes) override {
        return m_real.SetAttributes(p, attributes);
    }
    bool MakeHardLink(const std::string& link, const std::string& existing) override {
        return m_real.MakeHardLink(link, existing);
    }
    bool RemoveEmptyDirectory(const std::string& p) override {
        return m_real.RemoveEmptyDirectory(p);
    }
    bool ListNames(const std::string& folder, const std::string& prefix,
                   std::vector<std::string>& names) override {
        return m_real.ListNames(folder, prefix, names);
    }
    bool FreeBytes(const std::string& folder, std::uint64_t& bytes) override {
        return m_real.FreeBytes(folder, bytes);
    }
    std::unique_ptr<kest::IHeldFile> CreateHeldFile(const std::string& p) override {
        return m_real.CreateHeldFile(p);
    }
    bool MakePrivateDirectory(const std::string& p) override {
        return m_real.MakePrivateDirectory(p);
    }
    bool GetFileStamp(const std::string& p, kest::CFileStamp& stamp) override {
        return m_real.GetFileStamp(p, stamp);
    }
    bool QueryAccess(const std::string& p, kest::CAccessFacts& facts) override {
        return m_real.QueryAccess(p, facts);
    }
    bool QueryPath(const std::string& p, kest::CPathInfo& i) override {
        return m_real.QueryPath(p, i);
    }
    bool ProbeAccess(const std::string& p, kest::CAccessProbe a) override {
        return m_real.ProbeAccess(p, a);
    }

  protected:
    kest::IFileSystem& m_real;
};

}  // namespace kest::test
