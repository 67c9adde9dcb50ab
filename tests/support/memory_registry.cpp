/*
 * Keeps a registry in ordered sets and maps, where a key is its predefined root plus a lower-cased
 * path, and a handle is a number that stands for such a key. Opening or creating first checks the
 * form of the path, then resolves handle and sub key to one key, applies the denials and hands out
 * a new handle. The value calls turn a handle back into its key and look in m_values, which is
 * separate from the set of existing keys. The set-up and inspection calls at the end address keys
 * by root and path, without handles or denials.
 */
#include "support/memory_registry.h"

#include <cstring>

namespace kest::test {

bool CMemoryRegistry::IsRoot(kest::RegKey key) { return kest::IsPredefinedKey(key); }

// Lower-cases ASCII letters and drops one trailing backslash: "Software\App\" is "software\app".
std::string CMemoryRegistry::Normalise(const std::string& path) {
    std::string out = path;
    if (!out.empty() && out.back() == '\\') out.pop_back();
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Turns a root or open handle plus a sub key into one key. With a handle to "software" under a
// root, the sub key "App\" gives "software\app" under that same root. An empty sub key gives the
// base key itself. Only a handle that is not open fails, and then id is left as it was; whether
// the key exists is for the caller to check.
bool CMemoryRegistry::Resolve(kest::RegKey key, const std::string& subKey, KeyId* id) const {
    KeyId base;
    if (IsRoot(key)) {
        base = KeyId(key, "");
    } else {
        auto it = m_handles.find(key);
        if (it == m_handles.end()) return false;
        base = it->second;
    }
    std::string rest = Normalise(subKey);
    if (rest.empty()) {
        *id = base;
        return true;
    }
    id->first = base.first;
    id->second = base.second.empty() ? rest : base.second + "\\" + rest;
    return true;
}

// An entry with an empty path covers its whole root. Otherwise the path must be equal or go on
// with a backslash: "software\app" covers "software\app\x", but not "software\apple", whose first
// 13 characters are "software\appl" and not "software\app\".
bool CMemoryRegistry::IsAtOrBelow(const KeyId& id, const std::set<KeyId>& keys) {
    for (const KeyId& denied : keys) {
        if (denied.first != id.first) continue;
        if (denied.second.empty() || id.second == denied.second ||
            id.second.compare(0, denied.second.size() + 1, denied.second + "\\") == 0) {
            return true;
        }
    }
    return false;
}

// Callers normalise the path first, so a lone backslash is already empty here and names the base
// key, while "\software" and "a\\b" are refused.
static bool HasEmptyLevel(const std::string& path) {
    return !path.empty() && (path.front() == '\\' || path.find("\\\\") != std::string::npos);
}

// Adds the parents too, so that each level can be opened by itself: "a\b\c" inserts "a", then
// "a\b", then the full path. Callers skip this for an empty path, so roots are not in m_keys and
// need their own test wherever existence is checked.
void CMemoryRegistry::CreatePath(const KeyId& id) {
    std::string::size_type pos = 0;
    while (true) {
        pos = id.second.find('\\', pos);
        if (pos == std::string::npos) break;
        m_keys.insert(KeyId(id.first, id.second.substr(0, pos)));
        // Steps past the backslash just found; without this the search would find it again for
        // ever.
        ++pos;
    }
    m_keys.insert(id);
}

// Numbers go up by 4 and closed ones are not taken back, so a handle used after CloseKey fails to
// resolve instead of reaching another key. Opening one key twice gives two handles, and each has
// to be closed.
kest::RegKey CMemoryRegistry::NewHandle(const KeyId& id) {
    kest::RegKey handle = m_nextHandle;
    m_nextHandle += 4;
    m_handles[handle] = id;
    ++m_openedTotal;
    return handle;
}

long CMemoryRegistry::OpenExisting(kest::RegKey root, const std::string& subKey, bool forWriting,
                                   kest::RegKey* key) {
    if (!key) return kRegInvalidParameter;
    *key = kest::kNoKey;
    if (HasEmptyLevel(Normalise(subKey))) return kRegBadPathname;
    KeyId id;
    if (!Resolve(root, subKey, &id)) return kRegInvalidHandle;
    // Existence is tested before rights, so a missing key below a denied one reports "not found"
    // here, whereas CreateKey reports "access denied" for it.
    if (!id.second.empty() && m_keys.count(id) == 0) return kest::kRegFileNotFound;
    if (forWriting ? WriteDenied(id) : Denied(id)) return kest::kRegAccessDenied;
    *key = NewHandle(id);
    return kest::kRegSuccess;
}

long CMemoryRegistry::OpenKeyForRead(kest::RegKey root, const std::string& subKey,
                                     kest::RegKey* key) {
    return OpenExisting(root, subKey, false, key);
}

// With no data buffer this reports just the size and type, so a caller can ask for the size first.
// The outputs stay as they were when the key or value is not found.
long CMemoryRegistry::QueryValue(kest::RegKey key, const std::string& name, char* data,
                                 std::uint32_t* size, std::uint32_t* type) {
    KeyId id;
    if (!Resolve(key, "", &id)) return kRegInvalidHandle;
    if (data && !size) return kRegInvalidParameter;
    auto values = m_values.find(id);
    if (values == m_values.end()) return kest::kRegFileNotFound;
    auto value = values->second.find(Normalise(name));
    if (value == values->second.end()) return kest::kRegFileNotFound;
    const std::string& bytes = value->second.bytes;
    if (type) *type = value->second.type;
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    // For a value of 5 bytes and a buffer of 3, size becomes 5 and nothing is copied. The type has
    // already been set by then.
    if (data && *size < needed) {
        *size = needed;
        return kest::kRegMoreData;
    }
    if (data && needed > 0) std::memcpy(data, bytes.data(), needed);
    if (size) *size = needed;
    return kest::kRegSuccess;
}

long CMemoryRegistry::CreateKey(kest::RegKey root, const std::string& subKey, kest::RegKey* key) {
    if (!key) return kRegInvalidParameter;
    *key = kest::kNoKey;
    if (HasEmptyLevel(Normalise(subKey))) return kRegBadPathname;
    KeyId id;
    if (!Resolve(root, subKey, &id)) return kRegInvalidHandle;
    // Refused before CreatePath, so a denied call leaves no parent keys behind. A key that already
    // exists is simply opened.
    if (WriteDenied(id)) return kest::kRegAccessDenied;
    if (!id.second.empty()) CreatePath(id);
    *key = NewHandle(id);
    return kest::kRegSuccess;
}

long CMemoryRegistry::SetStringValue(kest::RegKey key, const std::string& name, const char* data,
                                     std::uint32_t size) {
    return SetTypedValue(key, name, kRegSz, data, size);
}

long CMemoryRegistry::SetMultiStringValue(kest::RegKey key, const std::string& name,
                                          const char* data, std::uint32_t size) {
    return SetTypedValue(key, name, kRegMultiSz, data, size);
}

long CMemoryRegistry::SetTypedValue(kest::RegKey key, const std::string& name, std::uint32_t type,
                                    const char* data, std::uint32_t size) {
    auto it = m_handles.find(key);
    if (it == m_handles.end() && !IsRoot(key)) return kRegInvalidHandle;
    if (!data && size > 0) return kRegInvalidParameter;
    // A predefined root can be used without opening it and has no entry in m_handles, so its key
    // is built here with an empty path.
    KeyId id = it != m_handles.end() ? it->second : KeyId(key, "");
    Value& value = m_values[id][Normalise(name)];
    value.type = type;
    // The length is given, so zero bytes inside the data are kept. Null data gets this far only
    // with size 0 and stores an empty value.
    value.bytes.assign(data ? data : "", size);
    return kest::kRegSuccess;
}

// Removes just the value: the key stays, even when this was its last one. Deleting the same name
// again reports "not found".
long CMemoryRegistry::DeleteValue(kest::RegKey key, const std::string& name) {
    auto it = m_handles.find(key);
    if (it == m_handles.end() && !IsRoot(key)) return kRegInvalidHandle;
    const KeyId id = it != m_handles.end() ? it->second : KeyId(key, "");
    auto values = m_values.find(id);
    if (values == m_values.end() || values->second.erase(Normalise(name)) == 0) {
        return kest::kRegFileNotFound;
    }
    return kest::kRegSuccess;
}

long CMemoryRegistry::QueryWideValue(kest::RegKey key, const std::string& name, std::string& bytes,
                                     std::uint32_t& type) {
    // Unlike QueryValue, this clears its outputs first, so after a failure they hold no bytes and
    // kRegNone.
    bytes.clear();
    type = kRegNone;
    KeyId id;
    if (!Resolve(key, "", &id)) return kRegInvalidHandle;
    auto values = m_values.find(id);
    if (values == m_values.end()) return kest::kRegFileNotFound;
    auto value = values->second.find(Normalise(name));
    if (value == values->second.end()) return kest::kRegFileNotFound;
    bytes = value->second.bytes;
    type = value->second.type;
    return kest::kRegSuccess;
}

long CMemoryRegistry::SetWideValue(kest::RegKey key, const std::string& name, std::uint32_t type,
                                   const std::string& bytes) {
    return SetTypedValue(key, name, type, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

long CMemoryRegistry::OpenKeyWithAccess(kest::RegKey root, const std::string& subKey,
                                        kest::CKeyAccess, kest::RegKey* key) {
    // The access asked for is not looked at: each such open counts as one for writing, so
    // DenyWrite refuses it too. A missing key is not created.
    return OpenExisting(root, subKey, true, key);
}

long CMemoryRegistry::CloseKey(kest::RegKey key) {
    // Closing a root succeeds and changes nothing, since roots take no entry in m_handles; closing
    // any other handle twice fails the second time.
    if (IsRoot(key)) return kest::kRegSuccess;
    if (m_handles.erase(key) == 0) return kRegInvalidHandle;
    return kest::kRegSuccess;
}

void CMemoryRegistry::SetValue(kest::RegKey root, const std::string& subKey,
                               const std::string& name, std::uint32_t type,
                               const std::string& bytes) {
    // The root goes into the key unresolved, so it must be a predefined one. A value stored under
    // an opened handle's number would not be found by the calls that resolve handles.
    KeyId id(root, Normalise(subKey));
    if (!id.second.empty()) CreatePath(id);
    Value& value = m_values[id][Normalise(name)];
    value.type = type;
    value.bytes = bytes;
}

void CMemoryRegistry::SetString(kest::RegKey root, const std::string& subKey,
                                const std::string& name, const std::string& text) {
    // One more than the length takes in the string's own terminating zero: "app" is stored as 4
    // bytes.
    SetValue(root, subKey, name, kRegSz, std::string(text.data(), text.size() + 1));
}

bool CMemoryRegistry::GetValue(kest::RegKey root, const std::string& subKey,
                               const std::string& name, std::uint32_t* type,
                               std::string* bytes) const {
    auto values = m_values.find(KeyId(root, Normalise(subKey)));
    if (values == m_values.end()) return false;
    auto value = values->second.find(Normalise(name));
    if (value == values->second.end()) return false;
    if (type) *type = value->second.type;
    if (bytes) *bytes = value->second.bytes;
    return true;
}

bool CMemoryRegistry::KeyExists(kest::RegKey root, const std::string& subKey) const {
    KeyId id(root, Normalise(subKey));
    return id.second.empty() ? IsRoot(root) : m_keys.count(id) > 0;
}

void CMemoryRegistry::DenyAccess(kest::RegKey root, const std::string& subKey) {
    // The key need not exist. Handles opened earlier keep working, because the denial is looked up
    // only when a key is opened or created.
    m_denied.insert(KeyId(root, Normalise(subKey)));
}

void CMemoryRegistry::DenyWrite(kest::RegKey root, const std::string& subKey) {
    m_writeDenied.insert(KeyId(root, Normalise(subKey)));
}

}  // namespace kest::test
