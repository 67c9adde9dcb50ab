// Placeholder services until the real implementation lands; replaced by the platform work.
#include <cstdio>

#include "platform/platform_default.h"

namespace kest {
namespace {
// Refuses every change and reports no path as a directory, without setting an error code; only
// ReadWholeFile touches the disk.
class CStubFiles : public IFileSystem {
public:
    bool SetNormalAttributes(const std::string&) override { return false; }
    bool CopyOver(const std::string&, const std::string&, bool) override { return false; }
    bool MoveReplace(const std::string&, const std::string&) override { return false; }
    bool RemoveFile(const std::string&) override { return false; }
    bool IsDirectory(const std::string&) override { return false; }
    bool MakeDirectory(const std::string&) override { return false; }
    // False, with `contents` empty, when the file cannot be opened; an empty file gives true.
    // Binary mode keeps line ends as they are. A file of 10000 bytes arrives in pieces of 4096,
    // 4096 and 1808.
    bool ReadWholeFile(const std::string& path, std::string& contents) override {
        contents.clear();
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) contents.append(buf, n);
        std::fclose(f);
        return true;
    }
};
// Behaves as a registry without keys that may not be written: reads find nothing, writes are
// denied, and the output parameters stay untouched.
class CStubRegistry : public IRegistry {
public:
    long OpenKeyForRead(RegKey, const std::string&, RegKey*) override { return kRegFileNotFound; }
    long QueryValue(RegKey, const std::string&, char*, std::uint32_t*) override { return kRegFileNotFound; }
    long CreateKey(RegKey, const std::string&, RegKey*) override { return kRegAccessDenied; }
    long SetStringValue(RegKey, const std::string&, const char*, std::uint32_t) override { return kRegAccessDenied; }
    long CloseKey(RegKey) override { return kRegSuccess; }
};
// Answers with fixed values, apart from the error code, which is a plain member: it holds what
// SetLastErrorCode stored last and is separate from the thread's own last error.
class CStubSystem : public ISystem {
public:
    std::string ModuleFileName() override { return "KestUnpack.exe"; }
    // The array parameter is really a pointer, so the caller must provide room for four parts;
    // they are set to 1.0.0.1.
    bool ModuleProductVersion(std::uint16_t v[4]) override { v[0] = 1; v[1] = 0; v[2] = 0; v[3] = 1; return true; }
    std::uint32_t LastError() override { return m_error; }
    void SetLastErrorCode(std::uint32_t code) override { m_error = code; }
    // Ends in a line break, as the system's own message texts do.
    std::string ErrorText(std::uint32_t) override { return "error\r\n"; }
    std::string FormatLocalTime(const char*) override { return "00:00 01-01-2000"; }
    unsigned ActiveCodePage() override { return 1252; }
private:
    std::uint32_t m_error = 0;
};
}  // namespace

// Each service is built on the first call and shared by all callers until the program exits, so
// the references must not be deleted.
IFileSystem& DefaultFiles() { static CStubFiles f; return f; }
IRegistry& DefaultRegistry() { static CStubRegistry r; return r; }
ISystem& DefaultSystem() { static CStubSystem s; return s; }
}  // namespace kest
