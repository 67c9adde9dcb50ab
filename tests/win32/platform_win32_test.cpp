// Win32-only behaviour of the platform calls: the errors they leave, the registry view, the
// version record.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "paths/dest_path_details.h"
#include "paths/registry_location.h"
#include "platform/platform.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_long_path.h"
#include "support/temp_dir.h"

namespace kest {

using test::CTempDir;

// Each row provokes one failure and names the Win32 code that must come back in the CResult. The
// path "none" is never created, so every call on it meets a missing file.
TEST(Win32Files, FailingCallsReportTheSystemsError) {
    CTempDir dir;
    ASSERT_TRUE(dir.WriteFile("f", "x"));
    IFileSystem& files = Files();
    std::string contents;
    struct Row {
        const char* what;
        // A plain function pointer: the lambdas below capture nothing and get all they use as
        // arguments. Only the read uses the string.
        CResult (*call)(IFileSystem&, const CTempDir&, std::string&);
        DWORD error;
    };
    const Row rows[] = {
        {"copy of a missing file",
         [](IFileSystem& f, const CTempDir& d, std::string&) {
             return f.CopyOver(d.Win("none"), d.Win("t"), false);
         },
         ERROR_FILE_NOT_FOUND},
        {"directory that exists",
         [](IFileSystem& f, const CTempDir& d, std::string&) {
             return f.MakeDirectory(d.WinPath());
         },
         ERROR_ALREADY_EXISTS},
        {"directory under a missing one",
         [](IFileSystem& f, const CTempDir& d, std::string&) {
             // The parent "a" does not exist. MakeDirectory makes one level and no parents, hence
             // "path not found" and not "file not found".
             return f.MakeDirectory(d.Win("a\\b"));
         },
         ERROR_PATH_NOT_FOUND},
        {"delete of a missing file",
         [](IFileSystem& f, const CTempDir& d, std::string&) {
             return f.RemoveFile(d.Win("none"));
         },
         ERROR_FILE_NOT_FOUND},
        {"read of a missing file",
         [](IFileSystem& f, const CTempDir& d, std::string& c) {
             return f.ReadWholeFile(d.Win("none"), c);
         },
         ERROR_FILE_NOT_FOUND},
        {"attributes of a missing file",
         [](IFileSystem& f, const CTempDir& d, std::string&) {
             return f.SetNormalAttributes(d.Win("none"));
         },
         ERROR_FILE_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.call(files, dir, contents).Code(), row.error);
    }
}

// The form in which the file layer hands a path to the W calls.
TEST(Win32Files, LongPathsAreMadeFullAndPrefixed) {
    // With "C:\a\" in front this makes 255 characters, still below MAX_PATH (260), and the prefix
    // is expected already. Windows stops earlier for new directories, at 248.
    const std::string name(250, 'n');
    const std::wstring wideName(250, L'n');
    struct Row {
        std::string path;
        std::wstring wide;
    };
    // A short path passes unchanged, ".." included. A long one is resolved first, since Windows
    // takes a prefixed path literally: "b\.." and "\." vanish and slashes turn into backslashes.
    // For a network path "\\?\UNC\" takes the place of the two leading backslashes. A path that
    // has the prefix already is left alone, even with ".." in it.
    const Row rows[] = {
        {"", L""},
        {"C:\\short\\..\\x.txt", L"C:\\short\\..\\x.txt"},
        {"C:\\a\\" + name, L"\\\\?\\C:\\a\\" + wideName},
        {"C:\\a\\b\\..\\" + name + "\\.\\x", L"\\\\?\\C:\\a\\" + wideName + L"\\x"},
        {"C:/a/" + name, L"\\\\?\\C:\\a\\" + wideName},
        {"\\\\server\\share\\" + name, L"\\\\?\\UNC\\server\\share\\" + wideName},
        {"\\\\?\\C:\\a\\..\\" + name, L"\\\\?\\C:\\a\\..\\" + wideName},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.substr(0, 30));
        // Old contents show in the row with the empty path that the output is really cleared.
        std::wstring wide = L"stale";
        ASSERT_TRUE(ToWidePath(row.path, &wide));
        EXPECT_TRUE(wide == row.wide);
    }
}

// Paths past MAX_PATH, which the A calls refuse, work through every file call of the platform,
// with the A calls' error codes.
TEST(Win32Files, PathsLongerThanMaxPathWork) {
    CTempDir dir;
    IFileSystem& files = Files();
    std::vector<std::string> levels;
    std::string path = dir.WinPath();
    // Each level adds 61 characters. From a folder of 30 the path grows to 91, 152, 213, 274 and
    // 335, so five levels are made; it always ends beyond 320, well past MAX_PATH.
    while (path.size() <= 320) {
        path += "\\" + std::string(60, 'L');
        levels.push_back(path);
    }
    // The levels were gathered from the top down, so each parent exists before its child is made.
    for (const std::string& level : levels) ASSERT_TRUE(files.MakeDirectory(level)) << level;
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);  // too long for them
    EXPECT_TRUE(files.IsDirectory(path + "\\"));
    ASSERT_TRUE(dir.WriteFile("src", "new"));
    const std::string target = path + "\\target.bin";
    const std::string partial = target + ".kestpart";

    // The third argument refuses an existing target: the first copy creates the file, and the same
    // call again must fail.
    EXPECT_TRUE(files.CopyOver(dir.Win("src"), target, true));
    EXPECT_EQ(files.CopyOver(dir.Win("src"), target, true).Code(),
              static_cast<DWORD>(ERROR_FILE_EXISTS));
    // New text in the source tells the two copies apart: only the partial file holds "newer", so
    // reading that from the target proves that the move replaced it.
    ASSERT_TRUE(dir.WriteFile("src", "newer"));
    EXPECT_TRUE(files.CopyOver(dir.Win("src"), partial, false));
    // Comes before the move, because Windows does not replace a read-only file.
    EXPECT_TRUE(files.SetNormalAttributes(target));
    EXPECT_TRUE(files.MoveReplace(partial, target));
    std::string contents;
    EXPECT_TRUE(files.ReadWholeFile(target, contents));
    EXPECT_EQ(contents, "newer");
    // Made full before the prefix, which would otherwise keep ".." as a name.
    const std::string dotted = path + "\\..\\" + std::string(60, 'L') + "\\target.bin";
    EXPECT_TRUE(files.ReadWholeFile(dotted, contents));

    EXPECT_EQ(files.MakeDirectory(path + "\\none\\x").Code(),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(files.MakeDirectory(path).Code(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The file has to go before the folders can be removed below.
    EXPECT_TRUE(files.RemoveFile(target));
    EXPECT_EQ(files.RemoveFile(target).Code(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(files.IsDirectory(path + "\\none"));
    // The temporary folder's own clean-up cannot take such paths.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        // Runs from the deepest level up, since RemoveDirectoryW takes only empty folders. The
        // prefix is put on by hand here, as this call does not go through the platform layer.
        EXPECT_TRUE(
            RemoveDirectoryW((L"\\\\?\\" + std::wstring(level->begin(), level->end())).c_str()));
    }
}

TEST(Win32Files, ReadWholeFileSharesTheFileWithNoOne) {
    CTempDir dir;
    ASSERT_TRUE(dir.WriteFile("busy", "x"));
    HANDLE writer = CreateFileA(dir.Win("busy").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // Old contents show that a failed read empties the string, so a caller cannot take earlier
    // text for the file's.
    std::string contents = "stale";
    EXPECT_EQ(Files().ReadWholeFile(dir.Win("busy"), contents).Code(),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(contents, "");
    // The same read succeeds once the writer is closed, which ties the earlier failure to the hold
    // alone.
    CloseHandle(writer);
    EXPECT_TRUE(Files().ReadWholeFile(dir.Win("busy"), contents));
    EXPECT_EQ(contents, "x");
}

// Short 8.3 names and files that another process holds without sharing have the identity of the
// long name; so has a directory.
TEST(Win32Files, IdentityUnderShortNamesAndWhileInUse) {
    CTempDir dir;
    ASSERT_TRUE(dir.WriteFile("Long Folder Name\\a rather long file name.txt", "x"));
    CFileIdentity file;
    CFileIdentity folder;
    // The identities found under the long names are the yardstick for everything below.
    ASSERT_TRUE(
        Files().GetFileIdentity(dir.Win("Long Folder Name\\a rather long file name.txt"), file));
    ASSERT_TRUE(Files().GetFileIdentity(dir.Win("Long Folder Name"), folder));

    char shortName[MAX_PATH] = {};
    const DWORD length = GetShortPathNameA(
        dir.Win("Long Folder Name\\a rather long file name.txt").c_str(), shortName, MAX_PATH);
    ASSERT_GT(length, 0u);
    // When the buffer is too small the call returns the size it needs, not the length written, so
    // the value serves as a length only after this check.
    ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
    std::string shortPath(shortName, length);
    // If the volume gave no short names, both paths would be the same and the comparisons below
    // would prove nothing.
    EXPECT_NE(shortPath, dir.Win("Long Folder Name\\a rather long file name.txt"));
    CFileIdentity id;
    ASSERT_TRUE(Files().GetFileIdentity(shortPath, id)) << shortPath;
    EXPECT_EQ(id, file) << shortPath;
    // Cutting at the last backslash leaves the folder, with its own name in the short form too.
    const std::string shortFolder = shortPath.substr(0, shortPath.rfind('\\'));
    ASSERT_TRUE(Files().GetFileIdentity(shortFolder, id)) << shortFolder;
    EXPECT_EQ(id, folder) << shortFolder;

    // The holder shares nothing, so an open that asked to read the file's data would be refused
    // now. The identity must be had without that.
    HANDLE holder = CreateFileA(dir.Win("Long Folder Name\\a rather long file name.txt").c_str(),
                                GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // `id` still holds the folder's identity from above, so a match with `file` means that it was
    // filled anew.
    EXPECT_TRUE(Files().GetFileIdentity(shortPath, id));
    EXPECT_EQ(id, file);
    // A raw handle does not close itself, and the temporary folder could not delete the file while
    // it is held.
    CloseHandle(holder);
}

TEST(Win32System, ErrorTextIsTheSystems) {
    char* expected = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `expected`,
    // hence the cast of a pointer to a pointer. IGNORE_INSERTS leaves placeholders such as %1
    // alone, as no arguments are passed.
    ASSERT_NE(
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, ERROR_ACCESS_DENIED, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reinterpret_cast<LPSTR>(&expected), 0, nullptr),
        0u);
    const std::string systemText = expected;
    // The text has been copied into a std::string by now, so the system's buffer can go.
    LocalFree(expected);
    EXPECT_EQ(System().ErrorText(ERROR_ACCESS_DENIED), systemText);
    EXPECT_EQ(ErrorText(CSystemError{ERROR_ACCESS_DENIED, ""}, CErrorTextForm::AsGiven),
              systemText);
}

TEST(Win32System, ModuleFacts) {
    char name[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
    EXPECT_EQ(System().ModuleFileName(), std::string(name, length));
    EXPECT_EQ(System().ActiveCodePage(), GetACP());
    // The test program has no version record: the answer is false, not a crash.
    ASSERT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(1), RT_VERSION), nullptr);
    std::uint16_t version[4] = {9, 9, 9, 9};
    EXPECT_FALSE(System().ModuleProductVersion(version));
}

// The facts of a log's head: the account as the token names it, the real version, the current
// directory with its backslash; none of them changes the caller's last error.
TEST(Win32System, SessionFacts) {
    // An error that the calls below have no reason to set themselves, so a different value at the
    // end means that one of them disturbed it.
    SetLastError(ERROR_DISK_FULL);
    const std::string account = System().AccountName();
    char user[257];
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    // Guards the subtraction in the next check, which is unsigned and would wrap round for an
    // account without a domain part.
    ASSERT_GT(account.size(), std::strlen(user));
    // For "PC\bob" and the user "bob" the cut starts at 6 - 3 - 1 = 2 and leaves "\bob", so the
    // backslash before the name is checked as well.
    EXPECT_EQ(account.substr(account.size() - std::strlen(user) - 1), std::string("\\") + user);
    const std::string version = System().OperatingSystemVersion();
    // Only the first 8 characters are fixed; what follows depends on the machine.
    EXPECT_EQ(version.compare(0, 8, "Windows "), 0) << version;
    char current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, current);
    std::string expected(current, length);
    // A drive's root such as "C:\" ends in a backslash already, other folders do not.
    if (expected.back() != '\\') expected += '\\';
    EXPECT_EQ(System().CurrentDirectory(), expected);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
}

// A window station without WSF_VISIBLE, as a service's, is no interactive desktop.
TEST(Win32System, AHiddenWindowStationIsNoInteractiveDesktop) {
    // The contrast only means something if the test itself starts on a visible window station.
    EXPECT_TRUE(System().HasInteractiveDesktop());
    HWINSTA original = GetProcessWindowStation();
    HWINSTA hidden = CreateWindowStationA("KestUnpackTestHidden", 0, WINSTA_ALL_ACCESS, nullptr);
    ASSERT_NE(hidden, nullptr);
    ASSERT_TRUE(SetProcessWindowStation(hidden));
    SetLastError(ERROR_DISK_FULL);
    // The answer and the last error are put aside at once, before the calls that restore the
    // station can change the error.
    const bool interactive = System().HasInteractiveDesktop();
    const DWORD error = GetLastError();
    // The process must leave the hidden station first: Windows does not close a station that is
    // still assigned to the process.
    SetProcessWindowStation(original);
    CloseWindowStation(hidden);
    EXPECT_FALSE(interactive);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
    // The answer follows the station of the moment and is not kept from an earlier call.
    EXPECT_TRUE(System().HasInteractiveDesktop());
}

TEST(Win32Registry, BothSpellingsOfAPredefinedKeyOpenIt) {
    // The first is the plain 32-bit number, the second the handle as windows.h defines it. In a
    // 64-bit build they differ, 0x80000001 against 0xFFFFFFFF80000001, and both must open the key.
    for (RegKey root : {RegKey{0x80000001u}, reinterpret_cast<RegKey>(HKEY_CURRENT_USER)}) {
        SCOPED_TRACE(root);
        RegKey key = kNoKey;
        ASSERT_EQ(Registry().OpenKeyForRead(root, "Software", &key), kRegSuccess);
        EXPECT_EQ(Registry().CloseKey(key), kRegSuccess);
    }
}

// The program reads and writes the 32-bit view: what a 64-bit process sees under
// HKLM\Software\Wow6432Node.
class Win32RegistryView : public ::testing::Test {
  protected:
    // Both paths are written as the 64-bit view has them; kWow is where the 32-bit view's
    // Software\KestUnpackTests really lies.
    static constexpr const char* kNative = "Software\\KestUnpackTests";
    static constexpr const char* kWow = "Software\\Wow6432Node\\KestUnpackTests";

    // Cleaning beforehand as well removes what a run that was cut short left behind, which could
    // otherwise decide a result.
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    static void Clean() {
        for (const char* key : {kNative, kWow}) {
            CRegKeyHandle holder;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                              holder.Out()) == ERROR_SUCCESS) {
                // Empties the key only; the key itself goes with the call after the block. Results
                // are ignored, since a missing key is the normal case.
                RegDeleteTreeA(holder.Get(), nullptr);
            }
            RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, 0);
        }
    }

    static bool Write64(const char* key, const char* name, const std::string& text) {
        CRegKeyHandle holder;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, holder.Out(),
                            nullptr) != ERROR_SUCCESS) {
            return false;
        }
        return RegSetValueExA(holder.Get(), name, 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
    }

    static std::string Read64(const char* key, const char* name) {
        CRegKeyHandle holder;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_64KEY, holder.Out()) !=
            ERROR_SUCCESS) {
            // Marker texts take the place of an error, so a comparison can expect a missing key
            // and a failure message shows which step failed.
            return "<no key>";
        }
        char data[256];
        // A value longer than 255 bytes does not fit and comes back as "<no value>".
        DWORD size = sizeof data - 1;
        if (RegQueryValueExA(holder.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                             &size) != ERROR_SUCCESS) {
            return "<no value>";
        }
        // Windows may or may not hand back a terminating zero of its own.
        std::string text(data, size);
        // Without a zero find() gives npos, and substr() then returns the whole text.
        return text.substr(0, text.find('\0'));
    }
};

TEST_F(Win32RegistryView, LookupReadsThe32BitView) {
    // The first write doubles as a test for the right to write to HKLM; once it has succeeded, the
    // later ones must too.
    if (!Write64(kWow, "Path", "D:\\Wow\\app.exe")) GTEST_SKIP() << "HKLM is not writable here";
    ASSERT_TRUE(Write64(kNative, "Path", "D:\\Native\\app.exe"));
    ASSERT_TRUE(Write64(kNative, "Only64", "D:\\Native\\app.exe"));
    const std::string keyPath = "HKEY_LOCAL_MACHINE\\Software\\KestUnpackTests";
#ifdef _WIN64
    // The same name holds different data in each view, so the folder that comes back tells which
    // view was read. The lookup drops the file name: "D:\Wow\app.exe" gives "D:\Wow\".
    EXPECT_EQ(LookupRegistryLocation(keyPath, "Path"), "D:\\Wow\\");
    // Present in the 64-bit view alone, so the lookup must not fall back to that view.
    EXPECT_EQ(LookupRegistryLocation(keyPath, "Only64"), PATH_ERROR);
#else
    EXPECT_EQ(LookupRegistryLocation(keyPath, "Path"), "D:\\Wow\\");
#endif
}

TEST_F(Win32RegistryView, CreatedKeysAndValuesLandInThe32BitView) {
    IRegistry& registry = Registry();
    RegKey key = kNoKey;
    const long created = registry.CreateKey(RootKeyFromName("HKEY_LOCAL_MACHINE"),
                                            "Software\\KestUnpackTests\\Stamp", &key);
    if (created == ERROR_ACCESS_DENIED) GTEST_SKIP() << "HKLM is not writable here";
    ASSERT_EQ(created, kRegSuccess);
    // 16 is the length of the text without a terminating zero; Read64 copes with a value stored
    // either way.
    EXPECT_EQ(registry.SetStringValue(key, "Updated", "14:05 03-07-2002", 16), kRegSuccess);
    EXPECT_EQ(registry.CloseKey(key), kRegSuccess);
    EXPECT_EQ(Read64("Software\\Wow6432Node\\KestUnpackTests\\Stamp", "Updated"),
              "14:05 03-07-2002");
    // Clean() removed both trees beforehand, so a key found here could only have been made by the
    // call above, in the wrong view.
    EXPECT_EQ(Read64("Software\\KestUnpackTests\\Stamp", "Updated"), "<no key>");
}

}  // namespace kest
