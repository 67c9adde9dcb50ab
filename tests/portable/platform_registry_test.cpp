// The registry calls as the program makes them, against the registry tests use (the in-memory one
// natively, the real one under Wine): the two must answer alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "paths/registry_key.h"
#include "platform/platform.h"
#include "support/test_registry.h"

namespace kest {

using test::CTestRegistry;

TEST(PlatformRegistry, WritesAndReadsAStringValue) {
    CTestRegistry reg;
    IRegistry& registry = Registry();
    {
        CRegistryKey key(registry);
        ASSERT_EQ(registry.CreateKey(reg.Root(), reg.SubKey("New\\Level"), key.Out()), kRegSuccess);
        EXPECT_EQ(registry.SetStringValue(key.Get(), "Stamp", "14:05 03-07-2002", 16), kRegSuccess);
    }
    EXPECT_EQ(reg.OpenKeyCount(), 0);
    std::uint32_t type = 0;
    std::string bytes;
    ASSERT_TRUE(reg.GetValue("New\\Level", "Stamp", &type, &bytes));
    EXPECT_EQ(type, test::kRegSz);
    // Written without a terminating zero; Windows may add one when it hands the text back.
    EXPECT_EQ(bytes.substr(0, bytes.find('\0')), "14:05 03-07-2002");
}

TEST(PlatformRegistry, QueryAnswersLikeWindows) {
    CTestRegistry reg;
    ASSERT_TRUE(reg.SetString("Key", "Value", "0123456789"));
    IRegistry& registry = Registry();
    CRegistryKey key(registry);
    // Key paths are not case-sensitive.
    ASSERT_EQ(registry.OpenKeyForRead(reg.Root(), reg.SubKey("KEY"), key.Out()), kRegSuccess);

    char buffer[32];
    std::uint32_t size = 5;
    EXPECT_EQ(registry.QueryValue(key.Get(), "Value", buffer, &size), kRegMoreData);
    EXPECT_EQ(size, 11u);
    size = sizeof buffer;
    EXPECT_EQ(registry.QueryValue(key.Get(), "value", buffer, &size), kRegSuccess);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(std::memcmp(buffer, "0123456789", 11), 0);
    size = sizeof buffer;
    EXPECT_EQ(registry.QueryValue(key.Get(), "Other", buffer, &size), kRegFileNotFound);

    CRegistryKey missing(registry);
    EXPECT_EQ(registry.OpenKeyForRead(reg.Root(), reg.SubKey("Missing"), missing.Out()),
              kRegFileNotFound);
    EXPECT_FALSE(missing.IsValid());
    key.Reset();
    EXPECT_EQ(reg.OpenKeyCount(), 0);
}

TEST(PlatformRegistry, EmptySubKeyOpensTheRoot) {
    CTestRegistry reg;
    const std::string name = "KestUnpackTests.EmptySubKey";
    ASSERT_TRUE(reg.SetRootString(name, "x"));
    IRegistry& registry = Registry();
    CRegistryKey key(registry);
    ASSERT_EQ(registry.OpenKeyForRead(reg.Root(), "", key.Out()), kRegSuccess);
    char buffer[8];
    std::uint32_t size = sizeof buffer;
    EXPECT_EQ(registry.QueryValue(key.Get(), name, buffer, &size), kRegSuccess);
    EXPECT_EQ(size, 2u);
}

// One rule tells the predefined roots, in both spellings, from handles the registry hands out.
TEST(PlatformRegistry, PredefinedKeysInBothSpellings) {
    struct Row {
        std::uint64_t key;
        bool predefined;
    };
    const Row rows[] = {
        {0x80000000u, true},           {0x80000001u, true},  {0x80000005u, true},
        {0x80000007u, true},           {0x80000050u, true},  {0x80000060u, true},
        {0xFFFFFFFF80000001ull, true}, {0x80000008u, false}, {0x7FFFFFFFu, false},
        {0x800000FFu, false},          {0, false},           {0x0000000180000001ull, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        if (sizeof(RegKey) < 8 && row.key > 0xFFFFFFFFu) continue;
        EXPECT_EQ(IsPredefinedKey(static_cast<RegKey>(row.key)), row.predefined);
    }
}

}  // namespace kest
