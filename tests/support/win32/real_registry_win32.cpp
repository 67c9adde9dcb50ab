/*
 * Prepares, inspects and removes keys and values in the real registry by direct Win32 calls,
 * without going through Registry(). Each function opens the key it needs for itself, in the 32-bit
 * view, and boils the Win32 result down to a bool. Nothing is kept between calls, so they need no
 * set order.
 */
#include <windows.h>

#include "platform/win32/win32_handles.h"
#include "support/real_registry.h"

namespace kest::test {
namespace {

// Goes with every open, create and delete of a key here, so that a 64-bit test program looks where
// the program under test does. Where both views share a key it makes no difference.
constexpr REGSAM kView = KEY_WOW64_32KEY;

// The predefined keys are 32-bit values that HKEY sign-extends on 64-bit Windows.
HKEY AsHkey(kest::RegKey key) {
    if (kest::IsPredefinedKey(key)) {
        // On 64-bit Windows 0x80000001 becomes 0xFFFFFFFF80000001, which is HKEY_CURRENT_USER
        // there; without the step through LONG the upper half would stay zero.
        return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(key)));
    }
    return reinterpret_cast<HKEY>(key);
}

}  // namespace

bool RealRegDeleteTree(kest::RegKey root, const std::string& subKey) {
    kest::CRegKeyHandle key;
    LONG rc = RegOpenKeyExA(AsHkey(root), subKey.c_str(), 0, KEY_ALL_ACCESS | kView, key.Out());
    // A key that is not there counts as deleted, as on the first run of a test.
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS) return false;
    rc = RegDeleteTreeA(key.Get(), nullptr);
    if (rc != ERROR_SUCCESS) return false;
    // RegDeleteTreeA empties the key; the key itself goes with RegDeleteKeyExA.
    return RegDeleteKeyExA(AsHkey(root), subKey.c_str(), kView, 0) == ERROR_SUCCESS;
}

bool RealRegSetValue(kest::RegKey root, const std::string& subKey, const std::string& name,
                     std::uint32_t type, const std::string& bytes) {
    kest::CRegKeyHandle key;
    if (RegCreateKeyExA(AsHkey(root), subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS | kView, nullptr, key.Out(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The size is passed on as it is, so a string value must bring its terminating zero within
    // `bytes`.
    return RegSetValueExA(key.Get(), name.c_str(), 0, type,
                          reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

bool RealRegGetValue(kest::RegKey root, const std::string& subKey, const std::string& name,
                     std::uint32_t* type, std::string* bytes) {
    kest::CRegKeyHandle key;
    if (RegOpenKeyExA(AsHkey(root), subKey.c_str(), 0, KEY_READ | kView, key.Out()) !=
        ERROR_SUCCESS) {
        return false;
    }
    DWORD valueType = 0;
    DWORD size = 0;
    // The first query, without a buffer, only asks for the size; the second fetches that many
    // bytes.
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &valueType, nullptr, &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    std::string data(size, '\0');
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &valueType,
                         reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS) {
        return false;
    }
    data.resize(size);
    // Either output may be null, and both stay untouched when an earlier step fails.
    if (type) *type = valueType;
    if (bytes) *bytes = data;
    return true;
}

bool RealRegDeleteValue(kest::RegKey root, const std::string& subKey, const std::string& name) {
    kest::CRegKeyHandle key;
    // An empty subKey opens the root itself, which is how values directly under it are reached.
    if (RegOpenKeyExA(AsHkey(root), subKey.c_str(), 0, KEY_SET_VALUE | kView, key.Out()) !=
        ERROR_SUCCESS) {
        return false;
    }
    return RegDeleteValueA(key.Get(), name.c_str()) == ERROR_SUCCESS;
}

bool RealRegKeyExists(kest::RegKey root, const std::string& subKey) {
    kest::CRegKeyHandle key;
    return RegOpenKeyExA(AsHkey(root), subKey.c_str(), 0, KEY_READ | kView, key.Out()) ==
           ERROR_SUCCESS;
}

bool RealRegCreateKey(kest::RegKey root, const std::string& subKey) {
    kest::CRegKeyHandle key;
    // Succeeds for a key that exists already, too, and makes missing parent keys on the way.
    return RegCreateKeyExA(AsHkey(root), subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS | kView, nullptr, key.Out(), nullptr) == ERROR_SUCCESS;
}

}  // namespace kest::test
