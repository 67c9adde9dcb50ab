/*
 * Supplies the fallback behaviour of the platform interfaces and decides which implementation the
 * program talks to. Files(), Registry() and System() hand out whatever a CScopedPlatform has put
 * in place, else the build's default. Many of the optional calls simply refuse with
 * ERROR_NOT_SUPPORTED; others give a neutral answer or build one from calls that an implementation
 * must provide. The folder that IFileSystem::OpenFolder returns works in the second way: it joins
 * its own path with a one-step name and calls back into the same file system, so overridden path
 * calls are still reached.
 */
#include "platform/platform.h"

#include "platform/platform_default.h"

namespace kest {

namespace {
// Null means the build's default. These are borrowed pointers that nothing here deletes, so an
// implementation must outlive the CScopedPlatform that installed it. They are read and written
// without a lock.
IFileSystem* g_files = nullptr;
IRegistry* g_registry = nullptr;
ISystem* g_system = nullptr;
}  // namespace

namespace {
CResult NotSupported(const char* action) { return CResult::Failure(kFileNotSupported, action); }
}  // namespace

CResult IFileSystem::GetFileIdentity(const std::string&, CFileIdentity&) {
    return NotSupported("GetFileInformationByHandle");
}

CResult IFileSystem::CreateNewFile(const std::string&) { return NotSupported("CreateFile"); }

// Passing true for failIfExists keeps the promise that the target is a new file: a taken name
// fails instead of being overwritten.
CResult IFileSystem::CopyNew(const std::string& source, const std::string& target, std::uint64_t,
                             ICopyProgress&) {
    return CopyOver(source, target, true);
}

namespace {
class CStandInWrittenCopy : public IWrittenCopy {
  public:
    CResult Flush() override { return CResult(); }
};
}  // namespace

// Each step runs only when the one before it succeeded, so the result is the first failure. `copy`
// is emptied first and filled last, which means a caller finds it non-null only after both the
// copy and its stamp succeeded.
CResult IFileSystem::CopyNewHeld(const std::string& source, const std::string& target,
                                 std::uint64_t expectedSize, ICopyProgress& progress,
                                 CFileStamp& stamp, std::unique_ptr<IWrittenCopy>& copy) {
    copy.reset();
    CResult result = CopyNew(source, target, expectedSize, progress);
    if (result) result = GetFileStamp(target, stamp);
    if (result) copy = std::make_unique<CStandInWrittenCopy>();
    return result;
}

namespace {

// The stand-in's folder: every call goes to the file system's own path calls, so that a file
// system that overrides them (a test's, which fails or records some of them) sees each act.
// What is a link is still never acted on through: a link at a name is refused where the calls
// tell it.
class CPathFolder : public IFolder {
  public:
    CPathFolder(IFileSystem& files, std::string path) : m_files(files), m_path(std::move(path)) {
        // The path is kept with a final backslash, so the other methods can append a name
        // directly: "C:\App" becomes "C:\App\", and "bin" in it "C:\App\bin". The empty test must
        // come first, since back() on an empty string is undefined.
        if (m_path.empty() || m_path.back() != '\\') m_path += '\\';
    }
    const std::string& Path() const override { return m_path; }
    CResult Identity(CFileIdentity& id) override {
        CFileStamp stamp;
        const CResult result = m_files.GetFileStamp(Stripped(), stamp);
        if (result) id = stamp.id;
        return result;
    }
    // Query also rejects names that are not one step. The link test stands before the directory
    // test because a junction carries the directory attribute too and would otherwise be opened as
    // a plain folder.
    CResult OpenFolder(const std::string& name, std::unique_ptr<IFolder>& folder) override {
        folder.reset();
        CEntryInfo info;
        const CResult queried = Query(name, info);
        if (!queried) return queried;
        if (info.isLink) return CResult::Failure(kFileIsALink, "CreateFile");
        if (!info.isDirectory) return CResult::Failure(kFileNotADirectory, "CreateFile");
        folder = std::make_unique<CPathFolder>(m_files, m_path + name);
        return CResult();
    }
    CResult MakeFolder(const std::string& name) override {
        // The path is joined as text, so a name such as ".." or "a\b" would act outside this
        // folder or more than one level down. The other calls that take a name make the same check
        // before they touch the file system.
        if (!IsOneStepName(name)) return Bad("CreateDirectory");
        return m_files.MakeDirectory(m_path + name);
    }
    CResult MakePrivateFolder(const std::string& name) override {
        if (!IsOneStepName(name)) return Bad("CreateDirectory");
        return m_files.MakePrivateDirectory(m_path + name);
    }
    CResult CreateHeldFile(const std::string& name, std::unique_ptr<IHeldFile>& file) override {
        file.reset();
        if (!IsOneStepName(name)) return Bad("CreateFile");
        return m_files.CreateHeldFile(m_path + name, file);
    }
    CResult Query(const std::string& name, CEntryInfo& info) override {
        if (!IsOneStepName(name)) return Bad("GetFileInformationByHandle");
        CPathInfo path;
        CResult result = m_files.QueryPath(m_path + name, path);
        if (!result) return result;
        // Cleared only once the path is known to exist, so a bad name or a failed QueryPath leaves
        // the caller's `info` as it was.
        info = CEntryInfo();
        info.isDirectory = path.isDirectory;
        info.attributes = path.attributes;
        info.isLink = (path.attributes & kAttributeReparsePoint) != 0;
        result = m_files.GetFileStamp(m_path + name, info.stamp);
        // A file system that knows no stamps still tells what a name is.
        if (!result && result.Code() == kFileNotSupported) {
            // The default GetFileStamp does not touch the stamp, so identity and last-write time
            // stay 0 here and only the size is known. Any other stamp error is passed on below.
            info.stamp.size = path.size;
            return CResult();
        }
        return result;
    }
    CResult SetAttributes(const std::string& name, std::uint32_t attributes) override {
        if (!IsOneStepName(name)) return Bad("SetFileAttributes");
        if (IsLink(name)) return CResult::Failure(kFileIsALink, "SetFileAttributes");
        return m_files.SetAttributes(m_path + name, attributes);
    }
    CResult RemoveFile(const std::string& name) override {
        if (!IsOneStepName(name)) return Bad("DeleteFile");
        return m_files.RemoveFile(m_path + name);
    }
    CResult RemoveEmptyFolder(const std::string& name) override {
        if (!IsOneStepName(name)) return Bad("RemoveDirectory");
        return m_files.RemoveEmptyDirectory(m_path + name);
    }
    CResult Rename(const std::string& name, IFolder& to, const std::string& toName,
                   bool replace) override {
        if (!IsOneStepName(name) || !IsOneStepName(toName)) return Bad("MoveFileEx");
        // `to` is used only through its Path(), which must end in a backslash as the interface
        // demands; it need not be the same class as this folder.
        const std::string target = to.Path() + toName;
        return replace ? m_files.MoveReplace(m_path + name, target)
                       : m_files.MoveNoReplace(m_path + name, target);
    }
    CResult HardLink(const std::string& name, IFolder& to, const std::string& linkName) override {
        if (!IsOneStepName(name) || !IsOneStepName(linkName)) return Bad("CreateHardLink");
        // MakeHardLink takes the new link first and the existing file second, the reverse of the
        // order in Rename.
        return m_files.MakeHardLink(to.Path() + linkName, m_path + name);
    }
    CResult List(std::vector<std::string>& names) override {
        // An empty prefix matches every name in the folder.
        return m_files.ListNames(m_path, "", names);
    }

  private:
    static CResult Bad(const char* action) { return CResult::Failure(kFileInvalidName, action); }
    std::string Stripped() const { return m_path.substr(0, m_path.size() - 1); }
    // False also when the query fails; SetAttributes then goes on and reports the error of the act
    // itself.
    bool IsLink(const std::string& name) {
        CPathInfo info;
        return m_files.QueryPath(m_path + name, info) &&
               (info.attributes & kAttributeReparsePoint) != 0;
    }

    // Held by reference, so a folder must not outlive the file system that opened it.
    IFileSystem& m_files;
    std::string m_path;
};

}  // namespace

CResult IFileSystem::OpenFolder(const std::string& path, std::unique_ptr<IFolder>& folder) {
    folder.reset();
    // IsDirectory gives no reason for a false, so QueryPath is asked for one: if it succeeds the
    // path names something other than a directory, otherwise its own error is returned.
    if (!IsDirectory(path)) {
        CPathInfo info;
        const CResult queried = QueryPath(path, info);
        return queried ? CResult::Failure(kFileNotADirectory, "CreateFile") : queried;
    }
    folder = std::make_unique<CPathFolder>(*this, path);
    return CResult();
}

CResult IFileSystem::MoveNoReplace(const std::string&, const std::string&) {
    return NotSupported("MoveFileEx");
}
CResult IFileSystem::SetAttributes(const std::string&, std::uint32_t) {
    return NotSupported("SetFileAttributes");
}
CResult IFileSystem::MakeHardLink(const std::string&, const std::string&) {
    return NotSupported("CreateHardLink");
}
CResult IFileSystem::RemoveEmptyDirectory(const std::string&) {
    return NotSupported("RemoveDirectory");
}
// Succeeds with an empty list instead of refusing, so a caller sees a folder without matches, not
// an error. Clearing removes names left from an earlier call.
CResult IFileSystem::ListNames(const std::string&, const std::string&,
                               std::vector<std::string>& names) {
    names.clear();
    return CResult();
}
CResult IFileSystem::FreeBytes(const std::string&, std::uint64_t&) {
    return NotSupported("GetDiskFreeSpaceEx");
}
CResult IFileSystem::LongPathName(const std::string&, std::string&) {
    return NotSupported("GetLongPathName");
}
CResult IFileSystem::CreateHeldFile(const std::string&, std::unique_ptr<IHeldFile>& file) {
    file.reset();
    return NotSupported("CreateFile");
}

CResult IFileSystem::MakePrivateDirectory(const std::string& path) { return MakeDirectory(path); }
CResult IFileSystem::GetFileStamp(const std::string&, CFileStamp&) {
    return NotSupported("GetFileInformationByHandle");
}
CResult IFileSystem::QueryAccess(const std::string&, CAccessFacts&) {
    return NotSupported("GetSecurityInfo");
}

// The registry calls return plain Win32 status codes rather than a CResult, hence the cast of the
// file error constant.
long IRegistry::SetMultiStringValue(RegKey, const std::string&, const char*, std::uint32_t) {
    return static_cast<long>(kFileNotSupported);
}
long IRegistry::DeleteValue(RegKey, const std::string&) {
    return static_cast<long>(kFileNotSupported);
}
long IRegistry::QueryWideValue(RegKey, const std::string&, std::string& bytes,
                               std::uint32_t& type) {
    bytes.clear();
    type = 0;
    return static_cast<long>(kFileNotSupported);
}
long IRegistry::SetWideValue(RegKey, const std::string&, std::uint32_t, const std::string&) {
    return static_cast<long>(kFileNotSupported);
}

bool ISystem::AnsiToWide(const std::string& ansi, std::u16string& wide) {
    wide.clear();
    // The step through unsigned char matters where char is signed: byte 0xE9 would otherwise be
    // sign-extended to 0xFFE9 instead of giving 0x00E9.
    for (char c : ansi) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return true;
}

bool ISystem::WideToAnsi(const std::u16string& wide, std::string& ansi) {
    ansi.clear();
    for (char16_t c : wide) {
        // On failure `ansi` keeps what was converted so far: "A" followed by U+20AC returns false
        // and leaves "A".
        if (c > 0xFF) return false;
        ansi += static_cast<char>(c);
    }
    return true;
}

bool ISystem::ExpandEnvironment(const std::string& text, std::string& expanded) {
    expanded = text;
    return true;
}

std::string ISystem::LocalTimestamp() {
    const std::string seconds = FormatLocalTime("%Y-%m-%dT%H:%M:%S");
    // An empty time stays empty, so that a failed format does not turn into a bare ".000".
    return seconds.empty() ? seconds : seconds + ".000";
}

std::string ISystem::TempDirectory() { return std::string(); }

// The result has to be set because an attempt starts as Failed. `lock` stays null although the
// result is Taken, so callers must judge by the result and not by the pointer. Nothing is
// excluded: a second call for the same name also gets Taken.
CLockAttempt ISystem::TakeNamedLock(const std::string&) {
    CLockAttempt attempt;
    attempt.result = CLockResult::Taken;
    return attempt;
}

std::string ISystem::AccountName() { return std::string(); }

std::string ISystem::OperatingSystemVersion() { return std::string(); }

std::string ISystem::CurrentDirectory() { return std::string(); }

CResult ISystem::ChangeCurrentDirectory(const std::string&) {
    return NotSupported("SetCurrentDirectory");
}

bool ISystem::HasInteractiveDesktop() { return true; }

bool ISystem::ReportApplicationEvent(const std::string&, CEventType, std::uint32_t,
                                     const std::string&) {
    return false;
}

CResult IFileSystem::ReplaceAtRestart(const std::string&, const std::string&) {
    return NotSupported("MoveFileEx");
}

CResult IFileSystem::DeleteAtRestart(const std::string&) { return NotSupported("MoveFileEx"); }

std::string IFileSystem::ProgramUsing(const std::string&) { return std::string(); }

// AsGiven returns the system's text untouched, even when empty. The other forms make one line of
// it: "Access is denied." with CR LF becomes "Access is denied." and, for InSentence, "Access is
// denied". If nothing is left, code 5 gives "error 5".
std::string ErrorText(const CSystemError& error, CErrorTextForm form) {
    std::string text = System().ErrorText(error.code);
    if (form == CErrorTextForm::AsGiven) return text;
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    // Blanks and periods are tested in one loop because they can alternate at the end; the blanks
    // that replaced CR LF must go before the period behind them can be reached.
    while (!text.empty() &&
           (text.back() == ' ' || (form == CErrorTextForm::InSentence && text.back() == '.'))) {
        text.pop_back();
    }
    return text.empty() ? "error " + std::to_string(error.code) : text;
}

// The choice is made anew at each call, so a replacement takes effect at once, but a reference
// obtained earlier still leads to the previous implementation.
IFileSystem& Files() { return g_files ? *g_files : DefaultFiles(); }
IRegistry& Registry() { return g_registry ? *g_registry : DefaultRegistry(); }
ISystem& System() { return g_system ? *g_system : DefaultSystem(); }

// The current pointers are saved before the body changes them, including those that a null
// argument leaves alone, so the destructor can restore them without knowing which were replaced.
CScopedPlatform::CScopedPlatform(IFileSystem* files, IRegistry* registry, ISystem* system)
    : m_prevFiles(g_files), m_prevRegistry(g_registry), m_prevSystem(g_system) {
    if (files) g_files = files;
    if (registry) g_registry = registry;
    if (system) g_system = system;
}

// Scopes must end in the reverse order of their creation. If an outer one ended first, the inner
// one would later put the outer one's implementation back, possibly after that object is gone.
CScopedPlatform::~CScopedPlatform() {
    g_files = m_prevFiles;
    g_registry = m_prevRegistry;
    g_system = m_prevSystem;
}

}  // namespace kest
