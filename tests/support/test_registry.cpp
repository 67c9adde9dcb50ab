/*
 * Registry calls of the code under test pass through a counting wrapper, which forwards each one
 * to the registry behind it and notes the handles given out and the calls that may write.
 * CTestRegistry puts that wrapper in place of Registry() by way of a CScopedPlatform. Its own
 * set-up and check methods go round the wrapper to the registry behind, so what a test prepares or
 * inspects leaves the counts alone. The wrapper must exist before the scope that points to it and
 * outlive it.
 */
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include "support/real_registry.h"

namespace kest::test {

// Only a successful call that gave a handle counts. A handle value given out twice stands in the
// set twice and needs two closes, while m_openedTotal never goes down.
long CCountingRegistry::Track(long rc, const kest::RegKey* key) {
    if (rc == kest::kRegSuccess && key) {
        m_open.insert(*key);
        ++m_openedTotal;
    }
    return rc;
}

long CCountingRegistry::OpenKeyForRead(kest::RegKey root, const std::string& subKey,
                                       kest::RegKey* key) {
    // The inner call is an argument of Track, so it has finished and filled *key by the time Track
    // reads it.
    return Track(m_inner.OpenKeyForRead(root, subKey, key), key);
}

long CCountingRegistry::QueryValue(kest::RegKey key, const std::string& name, char* data,
                                   std::uint32_t* size, std::uint32_t* type) {
    return m_inner.QueryValue(key, name, data, size, type);
}

long CCountingRegistry::CreateKey(kest::RegKey root, const std::string& subKey, kest::RegKey* key) {
    ++m_writeCalls;
    // A created key counts twice over: as a write call, and as an open handle that CloseKey has to
    // take out again.
    return Track(m_inner.CreateKey(root, subKey, key), key);
}

long CCountingRegistry::SetStringValue(kest::RegKey key, const std::string& name, const char* data,
                                       std::uint32_t size) {
    ++m_writeCalls;
    return m_inner.SetStringValue(key, name, data, size);
}

long CCountingRegistry::SetMultiStringValue(kest::RegKey key, const std::string& name,
                                            const char* data, std::uint32_t size) {
    ++m_writeCalls;
    return m_inner.SetMultiStringValue(key, name, data, size);
}

long CCountingRegistry::DeleteValue(kest::RegKey key, const std::string& name) {
    ++m_writeCalls;
    return m_inner.DeleteValue(key, name);
}

long CCountingRegistry::QueryWideValue(kest::RegKey key, const std::string& name,
                                       std::string& bytes, std::uint32_t& type) {
    return m_inner.QueryWideValue(key, name, bytes, type);
}

long CCountingRegistry::SetWideValue(kest::RegKey key, const std::string& name, std::uint32_t type,
                                     const std::string& bytes) {
    ++m_writeCalls;
    return m_inner.SetWideValue(key, name, type, bytes);
}

long CCountingRegistry::OpenKeyWithAccess(kest::RegKey root, const std::string& subKey,
                                          kest::CKeyAccess access, kest::RegKey* key) {
    return Track(m_inner.OpenKeyWithAccess(root, subKey, access, key), key);
}

long CCountingRegistry::CloseKey(kest::RegKey key) {
    auto it = m_open.find(key);
    // Erasing by iterator takes out one entry. Erasing by value would drop all equal ones, so a
    // handle opened twice and closed once would count as 0 open instead of 1.
    if (it != m_open.end()) m_open.erase(it);
    return m_inner.CloseKey(key);
}

namespace {

std::string CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("NoTest");
    // A backslash would start a further key level. "Sizes/Copy.Works/0" becomes
    // "Sizes_Copy.Works_0", a single level.
    for (char& c : name) {
        if (c == '/' || c == '\\') c = '_';  // parameterised names hold slashes
    }
    return name;
}

}  // namespace

CTestRegistry::CTestRegistry() : m_subKey("Software\\KestUnpackTests\\" + CurrentTestName()) {
#ifdef _WIN32
    // A run that was cut short may have left its key behind, and a test must start without it.
    if (!RealRegDeleteTree(Root(), m_subKey)) {
        ADD_FAILURE() << "cannot delete the test key " << KeyPath();
    }
    // Registry() is asked before m_scope exists, so the wrapper stands over the registry that was
    // current until now and not over itself.
    m_counting = std::make_unique<CCountingRegistry>(kest::Registry());
#else
    m_memory = std::make_unique<CMemoryRegistry>();
    m_counting = std::make_unique<CCountingRegistry>(*m_memory);
#endif
    m_scope = std::make_unique<kest::CScopedPlatform>(nullptr, m_counting.get(), nullptr);
}

CTestRegistry::~CTestRegistry() {
    // Ends the replacement first, so that Registry() no longer leads to the wrapper while the rest
    // is taken down.
    m_scope.reset();
#ifdef _WIN32
    RealRegDeleteTree(Root(), m_subKey);
    // These values lie directly under the root, outside the tree just deleted, so each goes by
    // name.
    for (const std::string& name : m_rootValues) RealRegDeleteValue(Root(), "", name);
#endif
}

std::string CTestRegistry::SubKey(const std::string& below) const {
    return below.empty() ? m_subKey : m_subKey + "\\" + below;
}

std::string CTestRegistry::KeyPath(const std::string& below) const {
    return std::string(RootName()) + "\\" + SubKey(below);
}

bool CTestRegistry::SetValue(const std::string& below, const std::string& name, std::uint32_t type,
                             const std::string& bytes) {
#ifdef _WIN32
    return RealRegSetValue(Root(), SubKey(below), name, type, bytes);
#else
    m_memory->SetValue(Root(), SubKey(below), name, type, bytes);
    return true;
#endif
}

bool CTestRegistry::SetString(const std::string& below, const std::string& name,
                              const std::string& text) {
    // The extra byte is the zero that std::string keeps behind its characters: "D:\App" has 6
    // characters and is stored as 7 bytes.
    return SetValue(below, name, kRegSz, std::string(text.data(), text.size() + 1));
}

bool CTestRegistry::GetValue(const std::string& below, const std::string& name, std::uint32_t* type,
                             std::string* bytes) const {
#ifdef _WIN32
    return RealRegGetValue(Root(), SubKey(below), name, type, bytes);
#else
    return m_memory->GetValue(Root(), SubKey(below), name, type, bytes);
#endif
}

bool CTestRegistry::SetRootString(const std::string& name, const std::string& text) {
    // Noted before the write, so the destructor tries to delete the value whatever the write
    // returns.
    m_rootValues.push_back(name);
    const std::string bytes(text.data(), text.size() + 1);
#ifdef _WIN32
    return RealRegSetValue(Root(), "", name, kRegSz, bytes);
#else
    m_memory->SetValue(Root(), "", name, kRegSz, bytes);
    return true;
#endif
}

bool CTestRegistry::CreateKey(const std::string& below) {
#ifdef _WIN32
    return RealRegCreateKey(Root(), SubKey(below));
#else
    kest::RegKey key = kest::kNoKey;
    if (m_memory->CreateKey(Root(), SubKey(below), &key) != kest::kRegSuccess) return false;
    // Only the key's existence is wanted, so the handle is given back at once.
    m_memory->CloseKey(key);
    return true;
#endif
}

bool CTestRegistry::KeyExists(const std::string& below) const {
#ifdef _WIN32
    return RealRegKeyExists(Root(), SubKey(below));
#else
    return m_memory->KeyExists(Root(), SubKey(below));
#endif
}

}  // namespace kest::test
