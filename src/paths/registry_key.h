// A registry key that is closed when it goes out of scope, through the registry that opened it.
#pragma once

#include "platform/platform.h"
#include "platform/unique_resource.h"

struct CRegistryKeyTraits {
    CRegistryKeyTraits(kest::IRegistry& opener) : registry(&opener) {}
    using Handle = kest::RegKey;
    static Handle Invalid() { return kest::kNoKey; }
    void Close(Handle key) const { registry->CloseKey(key); }
    kest::IRegistry* registry;
};

// Opened by passing Out() to an open or create call of the registry it was made with.
using CRegistryKey = kest::CUniqueResource<CRegistryKeyTraits>;
