// The registry a portable test works against, and a key of its own to work under:
//   natively:   a CMemoryRegistry, put in place of Registry() for the object's lifetime;
//   on Windows: the real registry (under Wine, the test prefix's), with the throw-away key
//               HKEY_CURRENT_USER\Software\KestUnpackTests\<Suite.Test> deleted before the test
//               and again after it.
// Either way Registry() is wrapped in a counter of open keys, so that a test can assert that the
// code under test closed every key it opened:
//
//   CTestRegistry reg;
//   reg.SetString("App", "Path", "D:\\App\\app.exe");           // ...\<Suite.Test>\App
//   CRelativePathDetails d(reg.KeyPath("App"), "Path", "Data");  // "HKEY_CURRENT_USER\...\App"
//   EXPECT_EQ(d.GetPath(), "D:\\App\\Data\\");
//   EXPECT_EQ(reg.OpenKeyCount(), 0);
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/memory_registry.h"

namespace kest::test {

// Passes every call on to another registry and keeps the set of handles still open.
class CCountingRegistry : public kest::IRegistry {
  public:
    explicit CCountingRegistry(kest::IRegistry& inner) : m_inner(inner) {}
    long OpenKeyForRead(kest::RegKey root, const std::string& subKey, kest::RegKey* key) override;
    long QueryValue(kest::RegKey key, const std::string& name, char* data, std::uint32_t* size,
                    std::uint32_t* type = nullptr) override;
    long CreateKey(kest::RegKey root, const std::string& subKey, kest::RegKey* key) override;
    long SetStringValue(kest::RegKey key, const std::string& name, const char* data,
                        std::uint32_t size) override;
    long CloseKey(kest::RegKey key) override;
    long OpenKeyWithAccess(kest::RegKey root, const std::string& subKey, kest::CKeyAccess access,
                           kest::RegKey* key) override;
    long SetMultiStringValue(kest::RegKey key, const std::string& name, const char* data,
                             std::uint32_t size) override;
    long DeleteValue(kest::RegKey key, const std::string& name) override;
    long QueryWideValue(kest::RegKey key, const std::string& name, std::string& bytes,
                        std::uint32_t& type) override;
    long SetWideValue(kest::RegKey key, const std::string& name, std::uint32_t type,
                      const std::string& bytes) override;

    int OpenKeyCount() const { return static_cast<int>(m_open.size()); }
    int KeysOpenedTotal() const { return m_openedTotal; }
    // Calls that may write (CreateKey, Set...Value, DeleteValue), whether or not they succeeded.
    int WriteCalls() const { return m_writeCalls; }

  private:
    long Track(long rc, const kest::RegKey* key);

    kest::IRegistry& m_inner;
    std::multiset<kest::RegKey> m_open;
    int m_openedTotal = 0;
    int m_writeCalls = 0;
};

class CTestRegistry {
  public:
    CTestRegistry();
    ~CTestRegistry();
    CTestRegistry(const CTestRegistry&) = delete;
    CTestRegistry& operator=(const CTestRegistry&) = delete;

    // The root the test works under, its handle and its name in key paths.
    kest::RegKey Root() const { return kHkeyCurrentUser; }
    static const char* RootName() { return "HKEY_CURRENT_USER"; }
    // "Software\KestUnpackTests\<Suite.Test>", with "\" + below appended when below is not "".
    std::string SubKey(const std::string& below = "") const;
    // RootName() + "\" + SubKey(below): a key path as a setup script writes one.
    std::string KeyPath(const std::string& below = "") const;

    // Set-up and checks under SubKey(below). Keys are created as needed.
    bool SetValue(const std::string& below, const std::string& name, std::uint32_t type,
                  const std::string& bytes);
    // REG_SZ holding `text` and its terminating zero.
    bool SetString(const std::string& below, const std::string& name, const std::string& text);
    bool GetValue(const std::string& below, const std::string& name, std::uint32_t* type,
                  std::string* bytes) const;
    bool CreateKey(const std::string& below);
    // A REG_SZ value directly under Root(), for key paths that name the root alone. Give it a
    // name of its own ("KestUnpackTests.<something>"); it is deleted with this object.
    bool SetRootString(const std::string& name, const std::string& text);
    bool KeyExists(const std::string& below) const;

    // Keys opened or created through Registry() since construction and not closed yet.
    int OpenKeyCount() const { return m_counting->OpenKeyCount(); }
    int KeysOpenedTotal() const { return m_counting->KeysOpenedTotal(); }
    int WriteCalls() const { return m_counting->WriteCalls(); }

    // The in-memory registry (native build), or null (Windows build).
    CMemoryRegistry* Memory() { return m_memory.get(); }

  private:
    std::string m_subKey;
    std::vector<std::string> m_rootValues;
    std::unique_ptr<CMemoryRegistry> m_memory;
    std::unique_ptr<CCountingRegistry> m_counting;
    std::unique_ptr<kest::CScopedPlatform> m_scope;
};

}  // namespace kest::test
