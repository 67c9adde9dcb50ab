// The registry through the Win32 A functions. Keys are opened and created in the 32-bit view
// (KEY_WOW64_32KEY): the program was made for 32-bit Windows, and the applications whose values
// it reads, and whose stamps others read, live there; so the x86_64 build reads and writes the
// same places as the i686 one (for which the flag changes nothing).
#include <windows.h>

#include "platform/platform_default.h"

namespace kest {

namespace {

constexpr REGSAM kView = KEY_WOW64_32KEY;
// What the stamp's key is created or opened with; a check before a run asks for the same.
constexpr REGSAM kWriteAccess = KEY_ALL_ACCESS;

// The predefined keys are 32-bit values that HKEY sign-extends on 64-bit Windows
// (HKEY_CURRENT_USER is 0xFFFFFFFF80000001 there); both spellings name the same root.
HKEY ToHkey(RegKey key) {
    if (IsPredefinedKey(key)) {
        return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(key)));
    }
    return reinterpret_cast<HKEY>(key);
}

RegKey FromHkey(HKEY key) { return reinterpret_cast<RegKey>(key); }

class CWin32Registry : public IRegistry {
  public:
    long OpenKeyForRead(RegKey root, const std::string& subKey, RegKey* key) override {
        return OpenKey(root, subKey, KEY_READ, key);
    }

    long QueryValue(RegKey key, const std::string& name, char* data, std::uint32_t* size,
                    std::uint32_t* type = nullptr) override {
        DWORD length = size ? *size : 0;
        DWORD valueType = REG_NONE;
        const LONG rc =
            RegQueryValueExA(ToHkey(key), name.c_str(), nullptr, type ? &valueType : nullptr,
                             reinterpret_cast<BYTE*>(data), size ? &length : nullptr);
        if (size) *size = length;
        if (type) *type = valueType;
        return rc;
    }

    long CreateKey(RegKey root, const std::string& subKey, RegKey* key) override {
        if (!key) return ERROR_INVALID_PARAMETER;
        HKEY created = nullptr;
        char noClass[] = "";
        const LONG rc =
            RegCreateKeyExA(ToHkey(root), subKey.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE,
                            kWriteAccess | kView, nullptr, &created, nullptr);
        *key = rc == ERROR_SUCCESS ? FromHkey(created) : kNoKey;
        return rc;
    }

    long SetStringValue(RegKey key, const std::string& name, const char* data,
                        std::uint32_t size) override {
        return RegSetValueExA(ToHkey(key), name.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(data), size);
    }

    long CloseKey(RegKey key) override { return RegCloseKey(ToHkey(key)); }
    long SetMultiStringValue(RegKey key, const std::string& name, const char* data,
                             std::uint32_t size) override {
        return RegSetValueExA(ToHkey(key), name.c_str(), 0, REG_MULTI_SZ,
                              reinterpret_cast<const BYTE*>(data), size);
    }
    long DeleteValue(RegKey key, const std::string& name) override {
        return RegDeleteValueA(ToHkey(key), name.c_str());
    }

    long QueryWideValue(RegKey key, const std::string& name, std::string& bytes,
                        std::uint32_t& type) override {
        const std::wstring wideName(name.begin(), name.end());  // ASCII
        bytes.clear();
        type = REG_NONE;
        // A value that grows between the two calls is asked for again.
        for (int attempt = 0; attempt < 8; ++attempt) {
            DWORD size = static_cast<DWORD>(bytes.size());
            DWORD valueType = REG_NONE;
            const LONG rc = RegQueryValueExW(
                ToHkey(key), wideName.c_str(), nullptr, &valueType,
                bytes.empty() ? nullptr : reinterpret_cast<BYTE*>(&bytes[0]), &size);
            if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && bytes.size() < size)) {
                bytes.assign(size, '\0');
                continue;
            }
            if (rc != ERROR_SUCCESS) {
                bytes.clear();
                return rc;
            }
            bytes.resize(size);
            type = valueType;
            return ERROR_SUCCESS;
        }
        bytes.clear();
        return ERROR_MORE_DATA;
    }

    long SetWideValue(RegKey key, const std::string& name, std::uint32_t type,
                      const std::string& bytes) override {
        const std::wstring wideName(name.begin(), name.end());  // ASCII
        return RegSetValueExW(ToHkey(key), wideName.c_str(), 0, type,
                              reinterpret_cast<const BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size()));
    }

    long OpenKeyWithAccess(RegKey root, const std::string& subKey, CKeyAccess access,
                           RegKey* key) override {
        return OpenKey(root, subKey,
                       access == CKeyAccess::Write ? kWriteAccess : KEY_CREATE_SUB_KEY, key);
    }

  private:
    static long OpenKey(RegKey root, const std::string& subKey, REGSAM rights, RegKey* key) {
        if (!key) return ERROR_INVALID_PARAMETER;
        HKEY opened = nullptr;
        const LONG rc = RegOpenKeyExA(ToHkey(root), subKey.c_str(), 0, rights | kView, &opened);
        *key = rc == ERROR_SUCCESS ? FromHkey(opened) : kNoKey;
        return rc;
    }
};

}  // namespace

IRegistry& DefaultRegistry() {
    static CWin32Registry registry;
    return registry;
}

}  // namespace kest
