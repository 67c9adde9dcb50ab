// Folders held by handle (IFolder) on real files, in both builds: each call acts on one name
// inside the folder, and the errors are the ones the books tell apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace kest {

namespace {

using Names = std::vector<std::string>;

class FolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.WriteFile("dest\\a.dll", "old"));
        ASSERT_TRUE(tmp.WriteFile("dest\\sub\\b.dll", "b"));
        ASSERT_TRUE(tmp.WriteFile("dest\\~kst00000001\\0\\t1", "new"));
        ASSERT_TRUE(Files().OpenFolder(tmp.Win("dest\\"), dest));
    }
    std::unique_ptr<IFolder> Open(IFolder& in, const std::string& name) {
        std::unique_ptr<IFolder> folder;
        const CResult opened = in.OpenFolder(name, folder);
        EXPECT_TRUE(opened) << name << ": " << opened.Code();
        return folder;
    }
    std::string Contents(const std::string& relative) const {
        std::string contents;
        return tmp.ReadFile(relative, &contents) ? contents : "<missing>";
    }

    test::CTempDir tmp;
    std::unique_ptr<IFolder> dest;
};

TEST_F(FolderTest, OpensAndTellsWhatANameIs) {
    std::unique_ptr<IFolder> sub = Open(*dest, "sub");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->Path(), tmp.Win("dest\\sub\\"));
    CFileIdentity id;
    CFileStamp stamp;
    ASSERT_TRUE(sub->Identity(id));
    ASSERT_TRUE(Files().GetFileStamp(tmp.Win("dest\\sub"), stamp));
    EXPECT_EQ(id, stamp.id);

    CEntryInfo info;
    ASSERT_TRUE(dest->Query("a.dll", info));
    ASSERT_TRUE(Files().GetFileStamp(tmp.Win("dest\\a.dll"), stamp));
    EXPECT_FALSE(info.isDirectory);
    EXPECT_FALSE(info.isLink);
    EXPECT_EQ(info.stamp, stamp);

    const struct {
        const char* name;
        std::uint32_t error;
    } refusals[] = {
        {"missing", kFileNotFound},
        {"a.dll", kFileNotADirectory},
        {"sub\\b.dll", kFileInvalidName},
        {"..", kFileInvalidName},
        {"", kFileInvalidName},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        std::unique_ptr<IFolder> folder;
        const CResult opened = dest->OpenFolder(refusal.name, folder);
        EXPECT_FALSE(opened);
        EXPECT_EQ(opened.Code(), refusal.error);
        EXPECT_FALSE(folder);
    }
    Names names;
    ASSERT_TRUE(dest->List(names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"a.dll", "sub", "~kst00000001"}));
}

// What a placing does, through handles: a second name kept, the copy renamed over the target,
// names that are taken refused, and the kept file deleted; a level made and removed.
TEST_F(FolderTest, RenamesLinksAndDeletesRelativeToTheFolders) {
    std::unique_ptr<IFolder> books = Open(*dest, "~kst00000001");
    ASSERT_TRUE(books);
    std::unique_ptr<IFolder> layout = Open(*books, "0");
    ASSERT_TRUE(layout);
    ASSERT_TRUE(dest->HardLink("a.dll", *layout, "k2"));
    EXPECT_EQ(dest->HardLink("a.dll", *layout, "k2").Code(), kFileAlreadyExists);
    EXPECT_TRUE(IsNameTaken(layout->Rename("t1", *dest, "a.dll", false).Code()));
    ASSERT_TRUE(layout->Rename("t1", *dest, "a.dll", true));
    EXPECT_EQ(Contents("dest\\a.dll"), "new");
    EXPECT_EQ(Contents("dest\\~kst00000001\\0\\k2"), "old");
    EXPECT_EQ(books->RemoveEmptyFolder("0").Code(), kFileDirNotEmpty);

    ASSERT_TRUE(layout->SetAttributes("k2", kAttributeReadOnly));
    CEntryInfo info;
    ASSERT_TRUE(layout->Query("k2", info));
    EXPECT_NE(info.attributes & kAttributeReadOnly, 0u);
    EXPECT_EQ(layout->RemoveFile("k2").Code(), kFileAccessDenied);
    ASSERT_TRUE(layout->SetAttributes("k2", kAttributeNormal));
    ASSERT_TRUE(layout->RemoveFile("k2"));
    EXPECT_EQ(layout->RemoveFile("k2").Code(), kFileNotFound);

    ASSERT_TRUE(dest->MakeFolder("new"));
    EXPECT_TRUE(IsNameTaken(dest->MakeFolder("new").Code()));
    layout.reset();  // a folder held open is removed only once it is closed
    ASSERT_TRUE(books->RemoveEmptyFolder("0"));
    ASSERT_TRUE(dest->RemoveEmptyFolder("new"));
    EXPECT_FALSE(tmp.IsDirectory("dest\\new"));
}

}  // namespace

}  // namespace kest
