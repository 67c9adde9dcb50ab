// Who may change a private folder, read from its security descriptor: the decision that keeps a
// planted folder's books from being acted on. Wine keeps no access lists of its own (it makes
// them up from the Unix mode), so the decision is proven on descriptors given here, as Windows
// would hand them out; the real calls are proven to run and to read what they wrote.
#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>, which it needs.
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_private_access.h"
#include "support/temp_dir.h"

namespace kest {

namespace {

// "S-1-5-21-1-2-3-1001" stands for the account the run runs as.
const wchar_t* const kUs = L"S-1-5-21-1-2-3-1001";

CAccessFacts FactsOf(const std::wstring& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    PSID us = nullptr;
    EXPECT_TRUE(ConvertStringSidToSidW(kUs, &us));
    const CAccessFacts facts = AccessFactsOf(descriptor, us);
    LocalFree(us);
    LocalFree(descriptor);
    return facts;
}

TEST(PrivateAccess, OnlyFoldersThatNobodyElseMayChangeAreOurs) {
    const std::wstring us = kUs;
    const struct {
        const char* what;
        std::wstring sddl;
        CPrincipal owner;
        bool othersMayChange;
    } cases[] = {
        {"as the run makes it", L"O:" + us + L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + us + L")",
         CPrincipal::Us, false},
        {"owned by the Administrators", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
         CPrincipal::Administrators, false},
        {"owned by System", L"O:SYD:P(A;;FA;;;SY)", CPrincipal::System, false},
        {"owned by a user", L"O:S-1-5-21-1-2-3-2000D:P(A;;FA;;;SY)", CPrincipal::Other, false},
        {"users may write", L"O:BAD:(A;;FA;;;BA)(A;;0x100116;;;BU)", CPrincipal::Administrators,
         true},
        {"everyone may delete", L"O:BAD:(A;;SD;;;WD)", CPrincipal::Administrators, true},
        {"everyone may change the list", L"O:BAD:(A;;WD;;;WD)", CPrincipal::Administrators, true},
        {"users may read", L"O:BAD:(A;;FA;;;BA)(A;;FR;;;BU)(A;;0x1200a9;;;WD)",
         CPrincipal::Administrators, false},
        {"a denial for users", L"O:BAD:(A;;FA;;;BA)(D;;FA;;;BU)", CPrincipal::Administrators,
         false},
        {"users may write what is made inside only", L"O:BAD:(A;;FA;;;BA)(A;OIIO;FA;;;BU)",
         CPrincipal::Administrators, false},
        {"generic write for authenticated users", L"O:BAD:(A;;GW;;;AU)",
         CPrincipal::Administrators, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CAccessFacts facts = FactsOf(c.sddl);
        EXPECT_EQ(facts.owner, c.owner);
        EXPECT_EQ(facts.othersMayChange, c.othersMayChange);
        EXPECT_EQ(IsOnlyOurs(facts), c.owner != CPrincipal::Other && !c.othersMayChange);
    }
}

// A descriptor whose list is missing altogether grants everyone everything. (Made by hand: Wine's
// reader of the text form gives an empty list for "NO_ACCESS_CONTROL".)
TEST(PrivateAccess, NoAccessListAtAllLetsEveryoneChangeIt) {
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof admins;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, admins, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    const CAccessFacts facts = AccessFactsOf(&descriptor, nullptr);
    EXPECT_EQ(facts.owner, CPrincipal::Administrators);
    EXPECT_TRUE(facts.othersMayChange);
}

// The real calls: a private folder is made and read back as ours; a file's stamp names it, stays
// with it when it is renamed, and follows its bytes.
TEST(PrivateAccess, TheRealCallsRun) {
    test::CTempDir dir;
    IFileSystem& files = Files();
    ASSERT_TRUE(files.MakePrivateDirectory(dir.Win("~kst00000001")));
    CAccessFacts facts;
    ASSERT_TRUE(files.QueryAccess(dir.Win("~kst00000001"), facts));
    EXPECT_NE(facts.owner, CPrincipal::Other);
    ASSERT_TRUE(dir.WriteFile("~kst00000001\\t1", "copy"));
    CFileStamp before;
    CFileStamp after;
    ASSERT_TRUE(files.GetFileStamp(dir.Win("~kst00000001\\t1"), before));
    ASSERT_TRUE(files.MoveNoReplace(dir.Win("~kst00000001\\t1"), dir.Win("a.dll")));
    ASSERT_TRUE(files.GetFileStamp(dir.Win("a.dll"), after));
    EXPECT_EQ(before, after);
    EXPECT_EQ(after.size, 4u);
    ASSERT_TRUE(dir.WriteFile("a.dll", "other bytes"));
    ASSERT_TRUE(files.GetFileStamp(dir.Win("a.dll"), after));
    EXPECT_NE(before, after);
}

}  // namespace

}  // namespace kest
