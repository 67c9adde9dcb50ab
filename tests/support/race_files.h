// A file system that lets a test act right after each check the program makes, as someone who
// can write the destination would race it between its check and its act. Folders are the real
// ones, held by handle (OpenFolder is passed on), and wrapped so that their checks are seen too.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/forwarding_files.h"

namespace kest::test {

// A check the program made: the call's name and the path it asked about (a held folder's path
// and the name in it).
struct CCheck {
    std::string call;
    std::string path;
};

class CRaceFiles : public CForwardingFiles {
  public:
    // Called after each check, whatever it found; the files' checks are not seen while it runs.
    std::function<void(const CCheck&)> afterCheck;

    CResult QueryPath(const std::string& p, CPathInfo& i) override {
        const CResult r = m_real.QueryPath(p, i);
        After("QueryPath", p);
        return r;
    }
    bool IsDirectory(const std::string& p) override {
        const bool r = m_real.IsDirectory(p);
        After("IsDirectory", p);
        return r;
    }
    CResult GetFileStamp(const std::string& p, CFileStamp& stamp) override {
        const CResult r = m_real.GetFileStamp(p, stamp);
        After("GetFileStamp", p);
        return r;
    }
    CResult GetFileIdentity(const std::string& p, CFileIdentity& id) override {
        const CResult r = m_real.GetFileIdentity(p, id);
        After("GetFileIdentity", p);
        return r;
    }
    CResult QueryAccess(const std::string& p, CAccessFacts& facts) override {
        const CResult r = m_real.QueryAccess(p, facts);
        After("QueryAccess", p);
        return r;
    }
    CResult LongPathName(const std::string& p, std::string& longPath) override {
        const CResult r = m_real.LongPathName(p, longPath);
        After("LongPathName", p);
        return r;
    }
    CResult ProbeAccess(const std::string& p, CAccessProbe a) override {
        const CResult r = m_real.ProbeAccess(p, a);
        After("ProbeAccess", p);
        return r;
    }
    CResult CopyNewHeld(const std::string& source, const std::string& target,
                        std::uint64_t expectedSize, ICopyProgress& progress, CFileStamp& stamp,
                        std::unique_ptr<IWrittenCopy>& copy) override {
        return m_real.CopyNewHeld(source, target, expectedSize, progress, stamp, copy);
    }
    CResult OpenFolder(const std::string& path, std::unique_ptr<IFolder>& folder) override;

    void After(const char* call, const std::string& path) {
        if (!afterCheck || m_inHook) return;
        m_inHook = true;
        afterCheck({call, path});
        m_inHook = false;
    }

  private:
    bool m_inHook = false;
};

}  // namespace kest::test
