// Closes a registry key when it goes out of scope, through the registry that opened it.
#pragma once

#include "platform/platform.h"

class CRegistryKey {
  public:
    explicit CRegistryKey(kest::IRegistry& registry) : m_registry(registry) {}
    ~CRegistryKey() { Close(); }
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Where an open or create call puts the new key (any key held before is closed first).
    kest::RegKey* Out() {
        Close();
        return &m_key;
    }
    kest::RegKey Get() const { return m_key; }
    bool IsOpen() const { return m_key != kest::kNoKey; }
    void Close() {
        if (m_key != kest::kNoKey) m_registry.CloseKey(m_key);
        m_key = kest::kNoKey;
    }

  private:
    kest::IRegistry& m_registry;
    kest::RegKey m_key = kest::kNoKey;
};
