#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "paths/dest_path_details.h"
#include "support/temp_dir.h"
#include "support/test_registry.h"
#include "text/directory_path.h"

namespace kest {

using test::CTempDir;
using test::CTestRegistry;

TEST(AbsolutePathDetails, GetPathIsTheSubDirOrTheUsersChoice) {
    CAbsolutePathDetails details(false, "");
    details.SetSubDir("D:\\Prog\\Tool");
    EXPECT_EQ(details.GetPath(), "D:\\Prog\\Tool\\");
    details.SetPath("D:\\Target");
    EXPECT_EQ(details.GetPath(), "D:\\Target\\");
    details.SetPath("E:\\Later\\");  // the last choice wins
    EXPECT_EQ(details.GetPath(), "E:\\Later\\");
    EXPECT_EQ(details.GetUserPath(), "E:\\Later\\");
}

TEST(AbsolutePathDetails, ConfirmPathIsTheScriptsFlag) {
    CAbsolutePathDetails details(false, "");
    EXPECT_FALSE(details.ConfirmPath());
    details.SetConfirmPath(true);
    EXPECT_TRUE(details.ConfirmPath());
}

TEST(RelativePathDetails, NeverAsksForConfirmation) {
    CRelativePathDetails details("HKEY_CURRENT_USER\\x", "y", "");
    EXPECT_FALSE(details.ConfirmPath());
}

class DestPathDetailsTest : public ::testing::Test {
  protected:
    // A relative details object whose registry location is `location` (a Windows path of a
    // file, as an application would store it), with the given sub directory.
    CRelativePathDetails Relative(const std::string& location, const std::string& subDir) {
        EXPECT_TRUE(m_reg.SetString("App", "Path", location));
        CRelativePathDetails details("", "", "");
        details.SetLocRegKey(m_reg.KeyPath("App"));
        details.SetLocRegEntry("Path");
        details.SetSubDir(subDir);
        return details;
    }

    CTempDir m_dir;
    CTestRegistry m_reg;
};

TEST_F(DestPathDetailsTest, AbsoluteValidateCreatesTheDirectoryOrTheUsersChoice) {
    CAbsolutePathDetails details(true, "");
    details.SetSubDir(m_dir.Win("Script\\Dir"));
    EXPECT_TRUE(details.ValidatePath());
    EXPECT_TRUE(m_dir.IsDirectory("Script\\Dir"));

    details.SetPath(m_dir.Win("Chosen\\Dir"));
    EXPECT_TRUE(details.ValidatePath());
    EXPECT_TRUE(m_dir.IsDirectory("Chosen\\Dir"));
}

// A destination must name one place: the current drive's root or a folder of the setup folder
// is never one. Nothing is created for such a path.
TEST_F(DestPathDetailsTest, AbsoluteValidateRefusesAPathThatIsNotFullyQualified) {
    const char* const paths[] = {"",           "\\",           "Dir",         "Dir\\Sub",
                                 ".",          "..\\Up",       "\\Rooted",    "C:Dir",
                                 "\\\\server", "\\\\server\\", "\\\\?\\C:\\x"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        CAbsolutePathDetails details(false, "");
        details.SetSubDir(path);
        EXPECT_EQ(details.GetPath(), CDirectoryPath(path).Text());  // shown to be confirmed
        EXPECT_FALSE(details.ValidatePath());

        CAbsolutePathDetails chosen(true, "");
        chosen.SetSubDir(m_dir.Win("Proposed"));
        chosen.SetPath(path);
        EXPECT_FALSE(chosen.ValidatePath());
    }
    EXPECT_FALSE(m_dir.IsDirectory("Proposed"));
    EXPECT_FALSE(std::filesystem::exists("Dir"));  // not made in the current directory
}

TEST_F(DestPathDetailsTest, RelativeGetPathIsTheLocationAndTheSubDir) {
    CRelativePathDetails details = Relative("D:\\Apps\\Main\\main.exe", "Data");
    EXPECT_EQ(details.LookupRegistryLocation(), "D:\\Apps\\Main\\");
    EXPECT_EQ(details.GetPath(), "D:\\Apps\\Main\\Data\\");

    details.SetSubDir("");
    EXPECT_EQ(details.GetPath(), "D:\\Apps\\Main\\\\");
    EXPECT_EQ(m_reg.OpenKeyCount(), 0);
}

TEST_F(DestPathDetailsTest, UsersChoiceComesFirstAndTheRegistryIsNotRead) {
    CRelativePathDetails details = Relative("D:\\Apps\\Main\\main.exe", "Data");
    details.SetPath("D:\\Target");
    const int opened = m_reg.KeysOpenedTotal();
    EXPECT_EQ(details.GetPath(), "D:\\Target\\");
    EXPECT_EQ(m_reg.KeysOpenedTotal(), opened);
}

TEST_F(DestPathDetailsTest, RelativeValidateCreatesOnlyTheLevelsBelowTheLocation) {
    ASSERT_TRUE(m_dir.MakeDirectory("App"));
    CRelativePathDetails details = Relative(m_dir.Win("App\\app.exe"), "Data\\Sub");
    EXPECT_EQ(details.GetPath(), m_dir.Win("App\\Data\\Sub\\"));
    EXPECT_TRUE(details.ValidatePath());
    EXPECT_TRUE(m_dir.IsDirectory("App\\Data\\Sub"));
    EXPECT_EQ(m_reg.OpenKeyCount(), 0);
}

TEST_F(DestPathDetailsTest, RelativeValidateFailsWhenTheLocationIsNoDirectory) {
    ASSERT_TRUE(m_dir.WriteFile("IsAFile", "x"));
    struct Row {
        const char* what;
        const char* location;  // below the temporary folder
    };
    const Row rows[] = {
        {"missing location", "Missing\\app.exe"},
        {"a file where the location should be", "IsAFile\\app.exe"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CRelativePathDetails details = Relative(m_dir.Win(row.location), "Data");
        EXPECT_NE(details.GetPath(), PATH_ERROR);
        EXPECT_FALSE(details.ValidatePath());
    }
    EXPECT_FALSE(m_dir.IsDirectory("Missing"));
    EXPECT_TRUE(m_dir.IsFile("IsAFile"));
}

TEST_F(DestPathDetailsTest, RelativeWithoutRegistryValueIsPathError) {
    CRelativePathDetails details(m_reg.KeyPath("Nothing"), "Path", "Data");
    EXPECT_EQ(details.GetPath(), PATH_ERROR);
    EXPECT_FALSE(details.ValidatePath());
    EXPECT_EQ(m_reg.OpenKeyCount(), 0);
}

}  // namespace kest
