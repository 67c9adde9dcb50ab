/*
 * Wraps each folder opened through CRaceFiles, so that checks made on held folders reach the
 * test's hook like those made by path. The real call comes first and its result is kept, then
 * After runs the hook, and then the program gets the answer, which the hook may have made out of
 * date. Calls that change something go straight to the real folder without a report.
 */
#include "support/race_files.h"

namespace kest::test {

namespace {

// A real held folder whose checks (Query, OpenFolder, Identity) are reported after they are made.
class CRaceFolder : public IFolder {
  public:
    CRaceFolder(std::unique_ptr<IFolder> real, CRaceFiles& files)
        : m_real(std::move(real)), m_files(files) {}
    const std::string& Path() const override { return m_real->Path(); }
    CResult Identity(CFileIdentity& id) override {
        const CResult r = m_real->Identity(id);
        m_files.After("IFolder::Identity", Path());
        return r;
    }
    CResult OpenFolder(const std::string& name, std::unique_ptr<IFolder>& folder) override {
        const CResult r = m_real->OpenFolder(name, folder);
        // A folder opened from a wrapped one is wrapped as well, so checks stay visible at every
        // depth. A failed open that leaves the pointer null is not wrapped, but is still reported.
        if (folder) folder = std::make_unique<CRaceFolder>(std::move(folder), m_files);
        m_files.After("IFolder::OpenFolder", Path() + name);
        return r;
    }
    CResult MakeFolder(const std::string& name) override { return m_real->MakeFolder(name); }
    CResult MakePrivateFolder(const std::string& name) override {
        return m_real->MakePrivateFolder(name);
    }
    CResult CreateHeldFile(const std::string& name, std::unique_ptr<IHeldFile>& file) override {
        return m_real->CreateHeldFile(name, file);
    }
    CResult Query(const std::string& name, CEntryInfo& info) override {
        const CResult r = m_real->Query(name, info);
        m_files.After("IFolder::Query", Path() + name);
        return r;
    }
    CResult SetAttributes(const std::string& name, std::uint32_t attributes) override {
        return m_real->SetAttributes(name, attributes);
    }
    CResult RemoveFile(const std::string& name) override { return m_real->RemoveFile(name); }
    CResult RemoveEmptyFolder(const std::string& name) override {
        return m_real->RemoveEmptyFolder(name);
    }
    CResult Rename(const std::string& name, IFolder& to, const std::string& toName,
                   bool replace) override {
        return m_real->Rename(name, Inner(to), toName, replace);
    }
    CResult HardLink(const std::string& name, IFolder& to, const std::string& linkName) override {
        return m_real->HardLink(name, Inner(to), linkName);
    }
    CResult List(std::vector<std::string>& names) override { return m_real->List(names); }

  private:
    // The real folder behind one of ours, for the calls that take two.
    static IFolder& Inner(IFolder& folder) {
        // The second folder of a rename or link usually comes from this file system too, so its
        // wrapper is taken off and the real folder works with a real one. A folder of another kind
        // is passed on unchanged.
        auto* ours = dynamic_cast<CRaceFolder*>(&folder);
        return ours ? *ours->m_real : folder;
    }
    std::unique_ptr<IFolder> m_real;
    // Not owned: the CRaceFiles object must outlive every folder opened through it.
    CRaceFiles& m_files;
};

}  // namespace

CResult CRaceFiles::OpenFolder(const std::string& path, std::unique_ptr<IFolder>& folder) {
    const CResult r = m_real.OpenFolder(path, folder);
    if (folder) folder = std::make_unique<CRaceFolder>(std::move(folder), *this);
    After("OpenFolder", path);
    return r;
}

}  // namespace kest::test
