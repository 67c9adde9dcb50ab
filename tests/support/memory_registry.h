// An in-memory registry for native tests, with the behaviour of the Windows registry that the
// program relies on: keys under the predefined roots (kest::IsPredefinedKey),
// key paths compared case-insensitively (ASCII), values holding a type and raw bytes, queries that
// return ERROR_MORE_DATA when the buffer is too small, and a count of the handles still open so
// that a test can assert every key it opened was closed.
//
//   CMemoryRegistry reg;
//   kest::CScopedPlatform use(nullptr, &reg, nullptr);
//   reg.SetString(kHkeyCurrentUser, "Software\\App", "Path", "D:\\App\\app.exe");
//   ... run the code ...
//   EXPECT_EQ(reg.OpenKeyCount(), 0);
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace kest::test {

// Value types (the Win32 REG_* numbers).
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;

// Predefined root handles (the Win32 HKEY_* values).
constexpr kest::RegKey kHkeyClassesRoot = 0x80000000u;
constexpr kest::RegKey kHkeyCurrentUser = 0x80000001u;
constexpr kest::RegKey kHkeyLocalMachine = 0x80000002u;
constexpr kest::RegKey kHkeyUsers = 0x80000003u;
constexpr kest::RegKey kHkeyCurrentConfig = 0x80000005u;

// Status codes beyond those in platform.h.
constexpr long kRegInvalidHandle = 6;      // ERROR_INVALID_HANDLE
constexpr long kRegInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
constexpr long kRegBadPathname = 161;      // ERROR_BAD_PATHNAME

class CMemoryRegistry : public kest::IRegistry {
  public:
    // IRegistry. Opening or creating with an empty sub key gives a new handle to the root.
    long OpenKeyForRead(kest::RegKey root, const std::string& subKey, kest::RegKey* key) override;
    long QueryValue(kest::RegKey key, const std::string& name, char* data, std::uint32_t* size,
                    std::uint32_t* type = nullptr) override;
    long CreateKey(kest::RegKey root, const std::string& subKey, kest::RegKey* key) override;
    long SetStringValue(kest::RegKey key, const std::string& name, const char* data,
                        std::uint32_t size) override;
    long CloseKey(kest::RegKey key) override;
    long SetMultiStringValue(kest::RegKey key, const std::string& name, const char* data,
                             std::uint32_t size) override;
    long DeleteValue(kest::RegKey key, const std::string& name) override;
    // The wide calls keep the bytes as given, as the narrow ones do: a test that writes a value
    // wide reads it back wide.
    long QueryWideValue(kest::RegKey key, const std::string& name, std::string& bytes,
                        std::uint32_t& type) override;
    long SetWideValue(kest::RegKey key, const std::string& name, std::uint32_t type,
                      const std::string& bytes) override;
    // Refused with ERROR_ACCESS_DENIED where CreateKey would be.
    long OpenKeyWithAccess(kest::RegKey root, const std::string& subKey, kest::CKeyAccess access,
                           kest::RegKey* key) override;

    // Test set-up and inspection; keys are created as needed. `bytes` are stored as given.
    void SetValue(kest::RegKey root, const std::string& subKey, const std::string& name,
                  std::uint32_t type, const std::string& bytes);
    // A REG_SZ value holding `text` and its terminating zero, as a Windows program writes one.
    void SetString(kest::RegKey root, const std::string& subKey, const std::string& name,
                   const std::string& text);
    // False when the key or the value does not exist.
    bool GetValue(kest::RegKey root, const std::string& subKey, const std::string& name,
                  std::uint32_t* type, std::string* bytes) const;
    bool KeyExists(kest::RegKey root, const std::string& subKey) const;
    // Opening or creating this key or one below it is refused with ERROR_ACCESS_DENIED, as for
    // a key the user has no rights to.
    void DenyAccess(kest::RegKey root, const std::string& subKey);
    // Reading this key or one below it is allowed, but creating keys or writing there is refused
    // with ERROR_ACCESS_DENIED, as for a standard user under HKEY_LOCAL_MACHINE.
    void DenyWrite(kest::RegKey root, const std::string& subKey);

    // Handles handed out by OpenKeyForRead/CreateKey and not yet closed.
    int OpenKeyCount() const { return static_cast<int>(m_handles.size()); }
    // How many keys were opened or created in all.
    int KeysOpenedTotal() const { return m_openedTotal; }

  private:
    struct Value {
        std::uint32_t type = kRegNone;
        std::string bytes;
    };
    using KeyId = std::pair<kest::RegKey, std::string>;  // root, normalised path

    long SetTypedValue(kest::RegKey key, const std::string& name, std::uint32_t type,
                       const char* data, std::uint32_t size);
    static bool IsRoot(kest::RegKey key);
    static std::string Normalise(const std::string& path);
    bool Resolve(kest::RegKey key, const std::string& subKey, KeyId* id) const;
    long OpenExisting(kest::RegKey root, const std::string& subKey, bool forWriting,
                      kest::RegKey* key);
    static bool IsAtOrBelow(const KeyId& id, const std::set<KeyId>& keys);
    bool Denied(const KeyId& id) const { return IsAtOrBelow(id, m_denied); }
    bool WriteDenied(const KeyId& id) const { return Denied(id) || IsAtOrBelow(id, m_writeDenied); }
    void CreatePath(const KeyId& id);
    kest::RegKey NewHandle(const KeyId& id);

    std::set<KeyId> m_keys;
    std::map<KeyId, std::map<std::string, Value>> m_values;  // value names normalised
    std::set<KeyId> m_denied;
    std::set<KeyId> m_writeDenied;
    std::map<kest::RegKey, KeyId> m_handles;
    kest::RegKey m_nextHandle = 0x1000;
    int m_openedTotal = 0;
};

}  // namespace kest::test
