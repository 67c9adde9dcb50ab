#include "paths/registry_location.h"

#include <cstdint>
#include <vector>

#include "paths/dest_path_details.h"
#include "paths/registry_key.h"
#include "text/mbcs_search.h"
#include "text/path_text.h"

namespace {

struct RootName {
    const char* name;
    kest::RegKey key;
};

// In the order in which they are tried.
const RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT", 0x80000000u}, {"HKEY_CURRENT_CONFIG", 0x80000005u},
    {"HKEY_CURRENT_USER", 0x80000001u}, {"HKEY_LOCAL_MACHINE", 0x80000002u},
    {"HKEY_USERS", 0x80000003u},
};

// The value is read whole, whatever its length: the first query offers this many bytes, and a
// longer value is asked for again with the size the registry names (a few times, in case the
// value grows between two queries).
constexpr std::uint32_t kFirstQuerySize = 256;
constexpr int kQueryAttempts = 4;
// A longer value cannot hold a path (at most 32,767 characters of two bytes each).
constexpr std::uint32_t kLongestValue = 64 * 1024;

}  // namespace

kest::RegKey RootKeyFromName(const std::string& name) {
    for (const RootName& root : kRootNames) {
        if (name == root.name) return root.key;
    }
    return kest::kNoKey;
}

void SplitRegistryKeyPath(const std::string& keyPath, std::string* rootName, std::string* subKey) {
    // Root names are plain ASCII, so the first backslash byte ends the root name in any code
    // page: a double-byte character before it makes the root name unknown either way.
    const std::string::size_type backslash = keyPath.find('\\');
    if (backslash == std::string::npos) {
        *rootName = keyPath;
        subKey->clear();
    } else {
        *rootName = keyPath.substr(0, backslash);
        *subKey = keyPath.substr(backslash + 1);
    }
}

std::string LookupRegistryLocation(const std::string& keyPath, const std::string& valueName) {
    std::string rootName;
    std::string subKey;
    SplitRegistryKeyPath(keyPath, &rootName, &subKey);
    const kest::RegKey root = RootKeyFromName(rootName);
    if (root == kest::kNoKey) return PATH_ERROR;

    kest::IRegistry& registry = kest::Registry();
    CRegistryKey key(registry);
    if (registry.OpenKeyForRead(root, subKey, key.Out()) != kest::kRegSuccess) return PATH_ERROR;
    std::vector<char> buffer(kFirstQuerySize);
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    long result = kest::kRegMoreData;
    for (int attempt = 0; attempt < kQueryAttempts && result == kest::kRegMoreData; ++attempt) {
        if (size > kLongestValue) return PATH_ERROR;
        if (size > buffer.size()) buffer.resize(size);
        size = static_cast<std::uint32_t>(buffer.size());
        result = registry.QueryValue(key.Get(), valueName, buffer.data(), &size, &type);
    }
    key.Reset();
    if (result != kest::kRegSuccess) return PATH_ERROR;
    // Only text names a file: a number or binary data read as text could name any folder.
    if (type != kest::kRegTypeSz && type != kest::kRegTypeExpandSz) return PATH_ERROR;

    // Exactly the bytes returned, up to the first zero among them.
    if (size > buffer.size()) size = static_cast<std::uint32_t>(buffer.size());
    std::string text(buffer.data(), size);
    const std::string::size_type zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    if (type == kest::kRegTypeExpandSz) {
        std::string expanded;
        if (!kest::System().ExpandEnvironment(text, expanded)) return PATH_ERROR;
        text = expanded;
    }

    // The last component names the file; its directory is the location. It must name one
    // place: an empty value or a bare file name would otherwise give the current drive's root.
    const std::size_t lastBackslash = CMbcsSearch::Active().FindLast(text, '\\');
    const std::string kept =
        lastBackslash == CMbcsSearch::npos ? std::string() : text.substr(0, lastBackslash);
    const std::string location = kept + "\\";
    if (!IsFullyQualifiedPath(location)) return PATH_ERROR;
    return location;
}
