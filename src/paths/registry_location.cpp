#include "paths/registry_location.h"

#include <cstdint>
#include <vector>

#include "paths/dest_path_details.h"
#include "paths/registry_key.h"
#include "text/mbcs_search.h"
#include "text/path_text.h"

namespace kest {

namespace {

struct RootName {
    const char* name;
    RegKey key;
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

RegKey RootKeyFromName(const std::string& name) {
    for (const RootName& root : kRootNames) {
        if (name == root.name) return root.key;
    }
    return kNoKey;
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

namespace {

// The system's error number and text, for a problem's description (in brackets).
std::string SystemError(long code, const char* action) {
    return "system error " + std::to_string(code) + ": " +
           ErrorText(RegistryError(code, action), CErrorTextForm::InSentence);
}

std::string TypeName(std::uint32_t type) {
    static const char* const kNames[] = {"REG_NONE",   "REG_SZ",      "REG_EXPAND_SZ",
                                         "REG_BINARY", "REG_DWORD",   "REG_DWORD_BIG_ENDIAN",
                                         "REG_LINK",   "REG_MULTI_SZ"};
    if (type < sizeof kNames / sizeof kNames[0]) return kNames[type];
    if (type == 11) return "REG_QWORD";
    return "type " + std::to_string(type);
}

// LookupRegistryLocation, saying in `problem` (when not null) what was wrong when it gives
// PATH_ERROR.
std::string Lookup(const std::string& keyPath, const std::string& valueName, std::string* problem) {
    std::string ignored;
    std::string& why = problem ? *problem : ignored;
    std::string rootName;
    std::string subKey;
    SplitRegistryKeyPath(keyPath, &rootName, &subKey);
    const RegKey root = RootKeyFromName(rootName);
    if (root == kNoKey) {
        why = "\"" + rootName + "\" is not a registry root key";
        return PATH_ERROR;
    }

    IRegistry& registry = Registry();
    CRegistryKey key(registry);
    const long opened = registry.OpenKeyForRead(root, subKey, key.Out());
    if (opened != kRegSuccess) {
        why = (opened == kRegFileNotFound ? "the key is missing (" : "the key cannot be opened (") +
              SystemError(opened, "RegOpenKeyEx") + ")";
        return PATH_ERROR;
    }
    std::vector<char> buffer(kFirstQuerySize);
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    long result = kRegMoreData;
    for (int attempt = 0; attempt < kQueryAttempts && result == kRegMoreData; ++attempt) {
        if (size > kLongestValue) {
            why = "the value is longer than any path (" + std::to_string(size) + " bytes)";
            return PATH_ERROR;
        }
        if (size > buffer.size()) buffer.resize(size);
        size = static_cast<std::uint32_t>(buffer.size());
        result = registry.QueryValue(key.Get(), valueName, buffer.data(), &size, &type);
    }
    key.Reset();
    if (result != kRegSuccess) {
        why =
            (result == kRegFileNotFound ? "the value is missing (" : "the value cannot be read (") +
            SystemError(result, "RegQueryValueEx") + ")";
        return PATH_ERROR;
    }
    // Only text names a file: a number or binary data read as text could name any folder.
    if (type != kRegTypeSz && type != kRegTypeExpandSz) {
        why = "the value is of type " + TypeName(type) + ", not REG_SZ or REG_EXPAND_SZ";
        return PATH_ERROR;
    }

    // Exactly the bytes returned, up to the first zero among them.
    if (size > buffer.size()) size = static_cast<std::uint32_t>(buffer.size());
    std::string text(buffer.data(), size);
    const std::string::size_type zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    if (type == kRegTypeExpandSz) {
        std::string expanded;
        if (!System().ExpandEnvironment(text, expanded)) {
            why = "the environment variables of \"" + text + "\" cannot be expanded";
            return PATH_ERROR;
        }
        text = expanded;
    }

    // The last component names the file; its directory is the location. It must name one
    // place: an empty value or a bare file name would otherwise give the current drive's root.
    const std::size_t lastBackslash = CMbcsSearch::Active().FindLast(text, '\\');
    const std::string kept =
        lastBackslash == CMbcsSearch::npos ? std::string() : text.substr(0, lastBackslash);
    const std::string location = kept + "\\";
    if (!IsFullyQualifiedPath(location)) {
        why = "the value \"" + text + "\" names no file in a fully qualified folder";
        return PATH_ERROR;
    }
    return location;
}

}  // namespace

std::string LookupRegistryLocation(const std::string& keyPath, const std::string& valueName) {
    return Lookup(keyPath, valueName, nullptr);
}

std::string RegistryLocationProblem(const std::string& keyPath, const std::string& valueName) {
    std::string problem;
    if (Lookup(keyPath, valueName, &problem) != PATH_ERROR) return std::string();
    return "The registry location " + keyPath + ", value \"" + valueName + "\": " + problem + ".";
}

}  // namespace kest
