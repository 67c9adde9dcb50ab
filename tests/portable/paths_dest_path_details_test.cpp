/*
 * Checks how a destination folder is worked out from a script's settings and the user's choice.
 * Absolute details give the script's sub directory, while relative details put it behind a folder
 * looked up in the registry. In both, a path given to SetPath comes first, and the registry is
 * then left alone. The fixture stores a location in a test registry and hands its key and value
 * name to a relative object, which reads them when GetPath is called.
 */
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
        // EXPECT is used because ASSERT returns without a value, which a function with a result
        // does not allow.
        EXPECT_TRUE(m_reg.SetString("App", "Path", location));
        // The object starts empty and gets everything through its setters;
        // RelativeWithoutRegistryValueIsPathError covers the constructor's arguments.
        CRelativePathDetails details("", "", "");
        details.SetLocRegKey(m_reg.KeyPath("App"));
        details.SetLocRegEntry("Path");
        details.SetSubDir(subDir);
        return details;
    }

    CTempDir m_dir;
    CTestRegistry m_reg;
};

// The user's choice comes before the script's folder, and either is shown as a folder.
TEST_F(DestPathDetailsTest, AbsoluteGetPathIsTheUsersChoiceOrTheScriptsFolder) {
    const char* const paths[] = {"",       "\\",       "Dir",   "Dir\\Sub",   ".",
                                 "..\\Up", "\\Rooted", "C:Dir", "\\\\server", "D:\\x"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        CAbsolutePathDetails details(false, "");
        details.SetSubDir(path);
        EXPECT_EQ(details.GetPath(), CDirectoryPath(path).Text());

        CAbsolutePathDetails chosen(true, "");
        // The proposed folder must lose to every choice, even the empty one: SetPath("") counts as
        // a choice and does not fall back to the sub directory.
        chosen.SetSubDir(m_dir.Win("Proposed"));
        chosen.SetPath(path);
        EXPECT_EQ(chosen.GetPath(), CDirectoryPath(path).Text());
    }
}

TEST_F(DestPathDetailsTest, RelativeGetPathIsTheLocationAndTheSubDir) {
    CRelativePathDetails details = Relative("D:\\Apps\\Main\\main.exe", "Data");
    EXPECT_EQ(details.LookupRegistryLocation(), "D:\\Apps\\Main\\");
    EXPECT_EQ(details.GetPath(), "D:\\Apps\\Main\\Data\\");

    details.SetSubDir("");
    // The location already ends in a backslash, and the empty sub directory adds its own, so the
    // result ends in two.
    EXPECT_EQ(details.GetPath(), "D:\\Apps\\Main\\\\");
    EXPECT_EQ(m_reg.OpenKeyCount(), 0);
}

TEST_F(DestPathDetailsTest, UsersChoiceComesFirstAndTheRegistryIsNotRead) {
    CRelativePathDetails details = Relative("D:\\Apps\\Main\\main.exe", "Data");
    details.SetPath("D:\\Target");
    // The count is taken before GetPath and compared after it, so any key opened in between would
    // show.
    const int opened = m_reg.KeysOpenedTotal();
    EXPECT_EQ(details.GetPath(), "D:\\Target\\");
    EXPECT_EQ(m_reg.KeysOpenedTotal(), opened);
}

TEST_F(DestPathDetailsTest, RelativeWithoutRegistryValueIsPathError) {
    CRelativePathDetails details(m_reg.KeyPath("Nothing"), "Path", "Data");
    // The sub directory is not used on its own when the location is unknown.
    EXPECT_EQ(details.GetPath(), PATH_ERROR);
    EXPECT_EQ(m_reg.OpenKeyCount(), 0);
}

}  // namespace kest
