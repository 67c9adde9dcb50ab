// A registry key that is closed when it goes out of scope, through the registry that opened it.
#pragma once

#include "platform/platform.h"
#include "platform/unique_resource.h"

namespace kest {

struct CRegistryKeyTraits {
    CRegistryKeyTraits(IRegistry& opener) : registry(&opener) {}
    using Handle = RegKey;
    static Handle Invalid() { return kNoKey; }
    void Close(Handle key) const { registry->CloseKey(key); }
    IRegistry* registry;
};

// Opened by passing Out() to an open or create call of the registry it was made with.
using CRegistryKey = CUniqueResource<CRegistryKeyTraits>;

}  // namespace kest
