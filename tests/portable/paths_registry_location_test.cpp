/*
 * Checks the way from a registry key path and value name to the folder of the file that the value
 * names. The path is split into root name and sub key, the root name is turned into a key, the
 * value is read, and what follows its last backslash is cut off. A failure at any of these steps
 * gives PATH_ERROR, and RegistryLocationProblem puts the reason into words. Most lookups run on a
 * test registry that counts open keys, one on a fake with an unusual answer. The script code page
 * is shared state, so the tests that set it clear it again at their end.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "paths/dest_path_details.h"
#include "paths/registry_location.h"
#include "support/environment_variable.h"
#include "support/test_registry.h"
#include "text/mbcs_search.h"

namespace kest {

using test::CTestRegistry;

// Names must match in full and in upper case; anything else gives 0, which callers take as no key.
TEST(RootKeyFromName, KnowsExactlyTheFiveRootNames) {
    struct Row {
        const char* name;
        RegKey key;
    };
    // The numbers are the values Windows defines for its predefined root keys. The last two names
    // are Windows root keys as well, but are not accepted.
    const Row rows[] = {
        {"HKEY_CLASSES_ROOT", 0x80000000u},
        {"HKEY_CURRENT_CONFIG", 0x80000005u},
        {"HKEY_CURRENT_USER", 0x80000001u},
        {"HKEY_LOCAL_MACHINE", 0x80000002u},
        {"HKEY_USERS", 0x80000003u},
        {"", 0},
        {"hkey_local_machine", 0},
        {"HKEY_LOCAL_MACHINE ", 0},
        {"HKLM", 0},
        {"HKEY_PERFORMANCE_DATA", 0},
        {"HKEY_DYN_DATA", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RootKeyFromName(row.name), row.key);
    }
}

// The first backslash belongs to neither part. Without one the whole text is the root name and the
// sub key is empty.
TEST(SplitRegistryKeyPath, SplitsAtTheFirstBackslash) {
    struct Row {
        const char* keyPath;
        const char* root;
        const char* subKey;
    };
    const Row rows[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Tool", "HKEY_LOCAL_MACHINE",
         "SOFTWARE\\Example\\Tool"},
        {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER", ""},
        {"HKEY_CURRENT_USER\\", "HKEY_CURRENT_USER", ""},
        {"\\SOFTWARE\\Example", "", "SOFTWARE\\Example"},
        {"", "", ""},
        // Code page 932: "\x83\x5C" (ソ) and "\x95\x5C" (表) stay whole in the sub key.
        {"HKEY_CURRENT_USER\\\x83\x5C\\\x95\x5C", "HKEY_CURRENT_USER", "\x83\x5C\\\x95\x5C"},
        // A root name never holds a double-byte character: cut at its trail byte, it is unknown
        // either way.
        {"\x95\x5CHKEY_CURRENT_USER\\x", "\x95", "HKEY_CURRENT_USER\\x"},
    };
    SetScriptCodePage(932);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keyPath);
        // Both outputs start with old text to show that they are overwritten even when the part is
        // empty.
        std::string root = "old";
        std::string subKey = "old";
        SplitRegistryKeyPath(row.keyPath, &root, &subKey);
        EXPECT_EQ(root, row.root);
        EXPECT_EQ(subKey, row.subKey);
    }
    EXPECT_EQ(RootKeyFromName("\x95"), kNoKey);
    ClearScriptCodePage();
}

// Fixture whose lookups go through Lookup, so each of them also checks that its key was closed, on
// success and on failure.
class LookupRegistryLocationTest : public ::testing::Test {
  protected:
    // Reads the value back through the lookup and checks that no key was left open.
    std::string Lookup(const std::string& keyPath, const std::string& name) {
        std::string location = LookupRegistryLocation(keyPath, name);
        EXPECT_EQ(m_reg.OpenKeyCount(), 0) << "a key was left open";
        return location;
    }

    CTestRegistry m_reg;
};

TEST_F(LookupRegistryLocationTest, KeepsTheDirectoryOfTheFileNamed) {
    struct Row {
        const char* value;
        const char* location;
    };
    // The value is taken as a file's path without a look at the disk: "D:\Apps\Main" counts Main
    // as the file name and gives "D:\Apps\", while a backslash at the end keeps the whole text.
    const Row rows[] = {
        {"D:\\Apps\\Main\\main.exe", "D:\\Apps\\Main\\"},
        {"D:\\Apps\\Main\\", "D:\\Apps\\Main\\"},
        {"D:\\Apps\\Main", "D:\\Apps\\"},
        {"D:\\main.exe", "D:\\"},
        {"\\\\server\\share\\app.exe", "\\\\server\\share\\"},
        {"\\\\server\\share\\", "\\\\server\\share\\"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        ASSERT_TRUE(m_reg.SetString("App", "Path", row.value));
        EXPECT_EQ(Lookup(m_reg.KeyPath("App"), "Path"), row.location);
    }
}

// A location that is not fully qualified would be the current drive's root or a folder below
// the setup folder.
TEST_F(LookupRegistryLocationTest, ALocationThatIsNotFullyQualifiedIsPathError) {
    // Each value lacks a part of a full path: the drive, the root after the drive as in
    // "D:main.exe", or the share. "\\server\share" has both names, but no backslash after the
    // share that would make it a folder.
    const char* const values[] = {
        "",
        "main.exe",
        "Apps\\main.exe",
        "\\Apps\\main.exe",
        "\\main.exe",
        "D:main.exe",
        "D:Apps\\main.exe",
        "\\\\server\\app.exe",
        "\\\\server\\share",
        "%ProgramFiles%\\App\\app.exe",  // REG_SZ: nothing is expanded
    };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(m_reg.SetString("App", "Path", value));
        EXPECT_EQ(Lookup(m_reg.KeyPath("App"), "Path"), PATH_ERROR);
    }
}

TEST_F(LookupRegistryLocationTest, EveryFailureIsPathErrorAndClosesTheKey) {
    ASSERT_TRUE(m_reg.SetString("App", "Path", "D:\\Apps\\main.exe"));
    std::string lowerRoot = m_reg.KeyPath("App");
    // Only the root name at the front is changed, so the rest of the path still names an existing
    // key. The cast to unsigned char is needed because tolower is undefined for negative values.
    for (std::size_t i = 0; i < std::strlen(CTestRegistry::RootName()); ++i) {
        lowerRoot[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowerRoot[i])));
    }
    struct Row {
        const char* what;
        std::string keyPath;
        std::string name;
    };
    const Row rows[] = {
        {"lower-case root name", lowerRoot, "Path"},
        {"empty root name", "\\" + m_reg.SubKey("App"), "Path"},
        {"unknown root name", "HKLM\\" + m_reg.SubKey("App"), "Path"},
        {"missing key", m_reg.KeyPath("Missing"), "Path"},
        {"missing value", m_reg.KeyPath("App"), "Other"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Lookup(row.keyPath, row.name), PATH_ERROR);
    }
    // Of these, only the missing value got as far as opening a key.
    EXPECT_EQ(m_reg.KeysOpenedTotal(), 1);
}

TEST_F(LookupRegistryLocationTest, ReadsValuesOfAnyLength) {
    // With its terminating zero, 255 characters fill the first query's 256 bytes; a longer value
    // takes a second query.
    for (const std::size_t length : {254u, 255u, 256u, 300u, 5000u}) {
        SCOPED_TRACE(length);
        // "D:\" takes 3 characters and "\app.exe" 8, so length - 11 fills the value up to
        // `length`: for 254 that is 243 times 'd'.
        const std::string dir = "D:\\" + std::string(length - 11, 'd');
        const std::string value = dir + "\\app.exe";
        ASSERT_EQ(value.size(), length);
        ASSERT_TRUE(m_reg.SetString("App", "Path", value));
        EXPECT_EQ(Lookup(m_reg.KeyPath("App"), "Path"), dir + "\\");
    }
}

// Only REG_SZ and REG_EXPAND_SZ are read as text. The binary and the untyped row hold a good path,
// so nothing but their type makes them fail.
TEST_F(LookupRegistryLocationTest, OnlyTextValuesNameALocation) {
    test::CScopedEnvironmentVariable appDir("KEST_TEST_APP_DIR", "E:\\Programs\\App");
    // The variable has a value, but not a full path: "%KEST_TEST_NOWHERE%\x.exe" becomes
    // "Nowhere\x.exe", which is relative. The full path is therefore checked after the expansion.
    test::CScopedEnvironmentVariable empty("KEST_TEST_NOWHERE", "Nowhere");
    struct Row {
        const char* what;
        std::uint32_t type;
        std::string bytes;
        const char* location;
    };
    // The bytes are stored as they stand, and a terminating zero is there only if the row includes
    // it. Strings with a zero inside need their length given, since std::string would otherwise
    // stop at the first zero; "D:\B\b.exe" has 10 characters and the zero makes 11.
    const Row rows[] = {
        {"text without its terminating zero", test::kRegSz, "D:\\Apps\\a.exe", "D:\\Apps\\"},
        {"expandable, expanded", test::kRegExpandSz,
         std::string("%KEST_TEST_APP_DIR%\\bin\\x.exe\0", 30), "E:\\Programs\\App\\bin\\"},
        {"expandable, without variables", test::kRegExpandSz, std::string("D:\\B\\b.exe\0", 11),
         "D:\\B\\"},
        {"expandable, giving no full path", test::kRegExpandSz,
         std::string("%KEST_TEST_NOWHERE%\\x.exe\0", 26), PATH_ERROR},
        {"expandable, unknown variable", test::kRegExpandSz,
         std::string("%KEST_TEST_NOT_SET%\\x.exe\0", 26), PATH_ERROR},
        {"binary", test::kRegBinary, "D:\\Apps\\a.exe", PATH_ERROR},
        {"dword", test::kRegDword, std::string("\x01\x00\x00\x00", 4), PATH_ERROR},
        {"multi-string", test::kRegMultiSz, std::string("D:\\A\\a.exe\0E:\\B\\b.exe\0\0", 23),
         PATH_ERROR},
        {"none", test::kRegNone, "D:\\A\\a.exe", PATH_ERROR},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(m_reg.SetValue("App", "Value", row.type, row.bytes));
        EXPECT_EQ(Lookup(m_reg.KeyPath("App"), "Value"), row.location);
    }
}

// A path with no sub key is valid: with or without the backslash the sub key is empty, and the
// value is read directly from the root key.
TEST_F(LookupRegistryLocationTest, RootNameAloneReadsUnderTheRootKey) {
    const std::string name = "KestUnpackTests.RootNameAlone";
    ASSERT_TRUE(m_reg.SetRootString(name, "D:\\Root\\app.exe"));
    EXPECT_EQ(Lookup(CTestRegistry::RootName(), name), "D:\\Root\\");
    EXPECT_EQ(Lookup(std::string(CTestRegistry::RootName()) + "\\", name), "D:\\Root\\");
}

TEST_F(LookupRegistryLocationTest, LastBackslashIsACharacterNotATrailByte) {
    // In code page 932, 0x95 0x5C is one character whose trail byte is a backslash.
    SetScriptCodePage(932);
    // The bytes after "D:\App\" are 0x95 0x5C ".exe". A plain search for the last 0x5C would cut
    // inside the character and return half of the file name as part of the folder.
    ASSERT_TRUE(m_reg.SetValue("App", "Path", test::kRegSz, "D:\\App\\\x95\\.exe"));
    EXPECT_EQ(Lookup(m_reg.KeyPath("App"), "Path"), "D:\\App\\");
    ClearScriptCodePage();
}

namespace {

// A registry whose query fills the whole buffer but reports fewer bytes returned.
class CShortAnswerRegistry : public IRegistry {
  public:
    // Hands out a made-up key and counts it as open; CloseKey counts down, so a balanced lookup
    // ends at 0.
    long OpenKeyForRead(RegKey, const std::string&, RegKey* key) override {
        *key = 0x1234;
        ++m_open;
        return kRegSuccess;
    }
    long QueryValue(RegKey, const std::string&, char* data, std::uint32_t* size,
                    std::uint32_t* type) override {
        // The offered size is kept before `*size` is overwritten with the answer.
        m_offered = *size;
        if (type) *type = kRegTypeSz;
        // The rest of the buffer is backslashes and the 10 characters of the path get no
        // terminating zero. A search beyond the returned size would find a later backslash and
        // give a wrong folder.
        std::memset(data, '\\', *size);
        std::memcpy(data, "D:\\a\\b.exe", 10);
        *size = 10;
        return kRegSuccess;
    }
    // This and the other calls a lookup has no use for return a nonzero code, which means failure.
    long CreateKey(RegKey, const std::string&, RegKey*) override { return 5; }
    long SetStringValue(RegKey, const std::string&, const char*, std::uint32_t) override {
        return 5;
    }
    long CloseKey(RegKey) override {
        --m_open;
        return kRegSuccess;
    }
    long OpenKeyWithAccess(RegKey, const std::string&, CKeyAccess, RegKey*) override { return 5; }
    int m_open = 0;
    std::uint32_t m_offered = 0;
};

}  // namespace

TEST(LookupRegistryLocation, ReadsNoFurtherThanTheBytesReturned) {
    CShortAnswerRegistry registry;
    // Puts the fake in place for this scope. `registry` is declared first, so it is destroyed last
    // and outlives its use.
    CScopedPlatform use(nullptr, &registry, nullptr);
    // The root name must be a known one, or the lookup would stop before it opens a key.
    EXPECT_EQ(LookupRegistryLocation("HKEY_USERS\\x", "v"), "D:\\a\\");
    EXPECT_EQ(registry.m_offered, 256u);
    EXPECT_EQ(registry.m_open, 0);
}

// The description of a failed lookup names the key and the value and says what was wrong.
TEST_F(LookupRegistryLocationTest, AProblemNamesTheKeyTheValueAndWhatWasWrong) {
    // The three values cover a relative path, a type that is not text, and a location without a
    // problem.
    ASSERT_TRUE(m_reg.SetString("App", "Path", "main.exe"));
    ASSERT_TRUE(m_reg.SetValue("App", "Number", test::kRegDword, std::string("\1\0\0\0", 4)));
    ASSERT_TRUE(m_reg.SetString("App", "Good", "D:\\Apps\\main.exe"));
    // The system's text on one line, without its final period.
    std::string missing = System().ErrorText(2);
    // The line break has to go first, because a period before it is not yet the last character.
    // Without a line break find_first_of gives npos and the text stays whole.
    missing = missing.substr(0, missing.find_first_of("\r\n"));
    if (!missing.empty() && missing.back() == '.') missing.pop_back();
    struct Row {
        std::string keyPath;
        const char* name;
        std::string problem;
    };
    // The rows follow the order of the lookup: root name, key, value, type, and last the path
    // itself.
    const Row rows[] = {
        {"HKLM\\Software", "Path", "\"HKLM\" is not a registry root key"},
        {m_reg.KeyPath("Missing"), "Path", "the key is missing (system error 2: " + missing + ")"},
        {m_reg.KeyPath("App"), "Other", "the value is missing (system error 2: " + missing + ")"},
        {m_reg.KeyPath("App"), "Number",
         "the value is of type REG_DWORD, not REG_SZ or REG_EXPAND_SZ"},
        {m_reg.KeyPath("App"), "Path",
         "the value \"main.exe\" names no file in a fully qualified folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RegistryLocationProblem(row.keyPath, row.name),
                  "The registry location " + row.keyPath + ", value \"" + row.name +
                      "\": " + row.problem + ".");
    }
    // An empty text means that there is no problem to report.
    EXPECT_EQ(RegistryLocationProblem(m_reg.KeyPath("App"), "Good"), "");
    // The descriptions do not go through Lookup, so the check for open keys is repeated here.
    EXPECT_EQ(m_reg.OpenKeyCount(), 0) << "a key was left open";
}

}  // namespace kest
