/*
 * Counts file-system calls by name while another file system does the work. A forwarding method
 * first adds one under its own name in m_calls and then hands its arguments and result through
 * unchanged, so failed calls count as well. Two calls give back an object with methods of its own;
 * on success that object is wrapped, so later appends and flushes reach the same map under
 * "HeldFile." and "WrittenCopy." names. The sums are worked out from the map when asked for, so
 * clearing it starts a new measurement.
 */
#include "counting_file_system.h"

namespace kest {

namespace {

// A held file whose calls are counted with its file system's.
class CCountingHeldFile : public IHeldFile {
  public:
    // Takes ownership of the inner file but only refers to the counting file system, which must
    // therefore outlive this object.
    CCountingHeldFile(std::unique_ptr<IHeldFile> inner, CCountingFileSystem& counts)
        : m_inner(std::move(inner)), m_counts(counts) {}
    CResult Append(const std::string& bytes) override {
        // Destroying the wrapper closes nothing in the counts: Append and Flush are the only calls
        // that add to them.
        m_counts.Count("HeldFile.Append");
        return m_inner->Append(bytes);
    }
    CResult Flush() override {
        m_counts.Count("HeldFile.Flush");
        return m_inner->Flush();
    }

  private:
    std::unique_ptr<IHeldFile> m_inner;
    CCountingFileSystem& m_counts;
};

// A copy held for its flush, whose flush is counted.
class CCountingWrittenCopy : public IWrittenCopy {
  public:
    CCountingWrittenCopy(std::unique_ptr<IWrittenCopy> inner, CCountingFileSystem& counts)
        : m_inner(std::move(inner)), m_counts(counts) {}
    CResult Flush() override {
        // SynchronousWrites looks this name up by its text, so the two strings must stay the same.
        m_counts.Count("WrittenCopy.Flush");
        return m_inner->Flush();
    }

  private:
    std::unique_ptr<IWrittenCopy> m_inner;
    CCountingFileSystem& m_counts;
};

}  // namespace

CResult CCountingFileSystem::CopyNewHeld(const std::string& source, const std::string& target,
                                         std::uint64_t expectedSize, ICopyProgress& progress,
                                         CFileStamp& stamp, std::unique_ptr<IWrittenCopy>& copy) {
    Count("CopyNewHeld");
    const CResult copied = m_inner.CopyNewHeld(source, target, expectedSize, progress, stamp, copy);
    // The inner copy moves into the wrapper before the wrapper is assigned, so copy is already
    // empty then and the assignment destroys nothing. After a failure there may be no copy to
    // wrap, and copy stays as m_inner left it.
    if (copied) copy = std::make_unique<CCountingWrittenCopy>(std::move(copy), *this);
    return copied;
}

// Includes the calls on held files and copies: one CopyNewHeld and the flush of its copy add 2.
std::uint64_t CCountingFileSystem::Total() const {
    std::uint64_t total = 0;
    for (const auto& call : m_calls) total += call.second;
    return total;
}

// Example: RunFloor with 1,000 files in 10 folders flushes 1,000 copies, and per folder the
// journal once for its single batch of 100 and once for the commit, which gives 1,000 + 20 =
// 1,020.
std::uint64_t CCountingFileSystem::SynchronousWrites() const {
    std::uint64_t writes = 0;
    for (const char* flush : {"HeldFile.Flush", "WrittenCopy.Flush"}) {
        // A name that was not called since the last Reset has no entry and adds nothing; find,
        // unlike operator[], works in a const method and creates no entry.
        const auto found = m_calls.find(flush);
        if (found != m_calls.end()) writes += found->second;
    }
    return writes;
}

CResult CCountingFileSystem::SetNormalAttributes(const std::string& path) {
    Count("SetNormalAttributes");
    return m_inner.SetNormalAttributes(path);
}
CResult CCountingFileSystem::CopyOver(const std::string& source, const std::string& target,
                                      bool failIfExists) {
    Count("CopyOver");
    return m_inner.CopyOver(source, target, failIfExists);
}
CResult CCountingFileSystem::CopyNew(const std::string& source, const std::string& target,
                                     std::uint64_t expectedSize, ICopyProgress& progress) {
    Count("CopyNew");
    return m_inner.CopyNew(source, target, expectedSize, progress);
}
CResult CCountingFileSystem::MoveReplace(const std::string& from, const std::string& to) {
    Count("MoveReplace");
    return m_inner.MoveReplace(from, to);
}
CResult CCountingFileSystem::RemoveFile(const std::string& path) {
    Count("RemoveFile");
    return m_inner.RemoveFile(path);
}
// The answer does not affect the count. RunFloor asks this only after MakeDirectory fails, so such
// a folder costs two calls.
bool CCountingFileSystem::IsDirectory(const std::string& path) {
    Count("IsDirectory");
    return m_inner.IsDirectory(path);
}
CResult CCountingFileSystem::MakeDirectory(const std::string& path) {
    Count("MakeDirectory");
    return m_inner.MakeDirectory(path);
}
CResult CCountingFileSystem::ReadWholeFile(const std::string& path, std::string& contents) {
    Count("ReadWholeFile");
    return m_inner.ReadWholeFile(path, contents);
}
CResult CCountingFileSystem::ReplaceAtRestart(const std::string& from, const std::string& to) {
    Count("ReplaceAtRestart");
    return m_inner.ReplaceAtRestart(from, to);
}
std::string CCountingFileSystem::ProgramUsing(const std::string& path) {
    Count("ProgramUsing");
    return m_inner.ProgramUsing(path);
}
CResult CCountingFileSystem::GetFileIdentity(const std::string& path, CFileIdentity& id) {
    Count("GetFileIdentity");
    return m_inner.GetFileIdentity(path, id);
}
CResult CCountingFileSystem::CreateNewFile(const std::string& path) {
    Count("CreateNewFile");
    return m_inner.CreateNewFile(path);
}
// Counted apart from MoveReplace, so the table of calls by name shows which kind of rename a run
// used.
CResult CCountingFileSystem::MoveNoReplace(const std::string& from, const std::string& to) {
    Count("MoveNoReplace");
    return m_inner.MoveNoReplace(from, to);
}
CResult CCountingFileSystem::SetAttributes(const std::string& path, std::uint32_t attributes) {
    Count("SetAttributes");
    return m_inner.SetAttributes(path, attributes);
}
// A link that fails still counts: RunFloor tries one for every file and takes failure to mean that
// no target is there.
CResult CCountingFileSystem::MakeHardLink(const std::string& link, const std::string& existing) {
    Count("MakeHardLink");
    return m_inner.MakeHardLink(link, existing);
}
CResult CCountingFileSystem::RemoveEmptyDirectory(const std::string& path) {
    Count("RemoveEmptyDirectory");
    return m_inner.RemoveEmptyDirectory(path);
}
CResult CCountingFileSystem::ListNames(const std::string& folder, const std::string& prefix,
                                       std::vector<std::string>& names) {
    Count("ListNames");
    return m_inner.ListNames(folder, prefix, names);
}
CResult CCountingFileSystem::FreeBytes(const std::string& folder, std::uint64_t& bytes) {
    Count("FreeBytes");
    return m_inner.FreeBytes(folder, bytes);
}
CResult CCountingFileSystem::CreateHeldFile(const std::string& path,
                                            std::unique_ptr<IHeldFile>& file) {
    Count("CreateHeldFile");
    const CResult created = m_inner.CreateHeldFile(path, file);
    // Wrapped as in CopyNewHeld, and only on success; without this the journal's appends and
    // flushes would go straight to the inner file and be missing from both sums.
    if (created) file = std::make_unique<CCountingHeldFile>(std::move(file), *this);
    return created;
}
CResult CCountingFileSystem::MakePrivateDirectory(const std::string& path) {
    Count("MakePrivateDirectory");
    return m_inner.MakePrivateDirectory(path);
}
CResult CCountingFileSystem::GetFileStamp(const std::string& path, CFileStamp& stamp) {
    Count("GetFileStamp");
    return m_inner.GetFileStamp(path, stamp);
}
CResult CCountingFileSystem::QueryAccess(const std::string& path, CAccessFacts& facts) {
    Count("QueryAccess");
    return m_inner.QueryAccess(path, facts);
}
CResult CCountingFileSystem::QueryPath(const std::string& path, CPathInfo& info) {
    Count("QueryPath");
    return m_inner.QueryPath(path, info);
}
CResult CCountingFileSystem::ProbeAccess(const std::string& path, CAccessProbe probe) {
    Count("ProbeAccess");
    return m_inner.ProbeAccess(path, probe);
}

}  // namespace kest
