// The native build has no registry: every call fails as on a key that is not there or may not be
// written. Tests put an in-memory registry in its place.
#include "platform/platform_default.h"
#include "platform/posix/posix_errors.h"

namespace kest {

namespace {

class CPosixRegistry : public IRegistry {
  public:
    long OpenKeyForRead(RegKey, const std::string&, RegKey* key) override {
        if (key) *key = kNoKey;
        return kRegFileNotFound;
    }
    long QueryValue(RegKey, const std::string&, char*, std::uint32_t*,
                    std::uint32_t* = nullptr) override {
        return kRegFileNotFound;
    }
    long CreateKey(RegKey, const std::string&, RegKey* key) override {
        if (key) *key = kNoKey;
        return kRegAccessDenied;
    }
    long SetStringValue(RegKey, const std::string&, const char*, std::uint32_t) override {
        return kRegAccessDenied;
    }
    // As CreateKey: nothing may be written.
    long OpenKeyWithAccess(RegKey, const std::string&, CKeyAccess, RegKey* key) override {
        if (key) *key = kNoKey;
        return kRegAccessDenied;
    }
    long CloseKey(RegKey key) override {
        return IsPredefinedKey(key) ? kRegSuccess : static_cast<long>(kErrorInvalidHandle);
    }
};

}  // namespace

IRegistry& DefaultRegistry() {
    static CPosixRegistry registry;
    return registry;
}

}  // namespace kest
