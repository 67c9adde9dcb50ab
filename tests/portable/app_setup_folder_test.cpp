// What protects the setup folder at the program's start: one run per folder, and a /LOG file
// never inside it. The setup folder is the current directory, as when the program runs.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "app/app_main.h"
#include "app/log_file.h"
#include "app/setup_folder_lock.h"
#include "platform/platform.h"
#include "support/environment_variable.h"
#include "support/temp_dir.h"

namespace kest {

using test::CTempDir;

namespace {

// Calls the program's entry point in this process, inside a throwaway folder tree, and judges it
// by exit code, recorded shell output and the files left behind. The fixture makes "setup" the
// current directory, and the lock, the script and relative log paths are all found from there. A
// test that needs a rival run therefore creates it after the fixture has moved there and before it
// calls KestUnpackMain. The remaining tests check how lock and log names are formed and how a log
// in the temporary folder picks its number.
class CBoxShell : public IAppShell {
  public:
    void ShowMessage(const std::string& text, bool) override { boxes.push_back(text); }
    void PrintToConsole(const std::string& text) override { console += text; }
    // Gives an error text and false, so a run that gets as far as the window ends there instead of
    // opening one.
    bool RunProgressWindow(const CWindowRun&, bool, std::string& error) override {
        error = "no window in this test";
        return false;
    }
    std::vector<std::string> boxes;
    std::string console;
};

// "setup" (the current directory, with a script and a sub-folder) and "other" in a fresh folder.
class SetupFolderTest : public ::testing::Test {
  protected:
    // Members are initialised before the body runs, so m_previous holds the directory from before
    // the move into "setup".
    SetupFolderTest() : m_previous(std::filesystem::current_path()) {
        m_tmp.WriteFile("setup\\Setup.qsx", kScript);
        m_tmp.MakeDirectory("setup\\res\\deeper");
        m_tmp.MakeDirectory("other");
        std::filesystem::current_path(m_tmp.Native("setup"));
    }
    // This body runs before m_tmp is destroyed. Leaving the folder first matters on Windows, which
    // does not delete a process's current directory.
    ~SetupFolderTest() override { std::filesystem::current_path(m_previous); }

    // A deleted script gives "<missing>", which never equals kScript, so one comparison catches
    // both a changed and a vanished script.
    std::string Script() const {
        std::string text;
        return m_tmp.ReadFile("setup\\Setup.qsx", &text) ? text : "<missing>";
    }

    static constexpr const char* kScript = "CREATING_APPLICATION = [Test]\r\n//\r\n";
    CTempDir m_tmp;
    std::filesystem::path m_previous;
};

// Holds the setup folder's lock on a thread of its own, as another run would.
class COtherRun {
  public:
    COtherRun() {
        // The lock is a local of the thread, so the same thread takes and releases it, and it
        // stays held until m_stop ends the wait below.
        m_thread = std::thread([this] {
            CSetupFolderLock lock;
            std::unique_lock<std::mutex> guard(m_mutex);
            m_held = lock.Take();
            // Set whether or not Take succeeded, so the constructor cannot hang on a refused lock.
            // Tests ask Held() for the result.
            m_started = true;
            m_changed.notify_all();
            m_changed.wait(guard, [this] { return m_stop; });
        });
        std::unique_lock<std::mutex> guard(m_mutex);
        // The condition looks at m_started, so a thread that signalled before this wait began is
        // not missed.
        m_changed.wait(guard, [this] { return m_started; });
    }
    ~COtherRun() {
        {
            // The inner block frees the mutex before the join. The thread must take it again to
            // leave its wait, so holding it here would block both for ever.
            std::lock_guard<std::mutex> guard(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // Needs no mutex: m_held is written once, before the constructor returns.
    bool Held() const { return m_held; }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_stop = false;
    bool m_held = false;
    std::thread m_thread;
};

}  // namespace

TEST(SetupFolderLockName, NamesTheFolderByItsIdentity) {
    CFileIdentity id;
    id.volume = 0x1234ABCD;
    id.file = 0x00050000000A1B2Cull;
    // Both numbers are upper-case hex padded with zeros to full width, 8 digits for the volume and
    // 16 for the file, so 0x5... keeps its leading 000.
    EXPECT_EQ(SetupFolderLockName(id), "Global\\KestUnpack-1234ABCD-00050000000A1B2C");
}

TEST_F(SetupFolderTest, ASecondRunInTheFolderEndsAtOnceTouchingNothing) {
    COtherRun other;
    ASSERT_TRUE(other.Held());
    CBoxShell shell;
    const std::string log = m_tmp.Win("other\\run.log");
    EXPECT_EQ(KestUnpackMain("KestUnpack.exe /LOG=\"" + log + "\"", shell), KEST_EXIT_ANOTHER_RUN);
    EXPECT_TRUE(shell.boxes.empty());
    // The log lies outside the setup folder and would be allowed, so its absence shows that the
    // lock is tried before the log is opened.
    EXPECT_FALSE(m_tmp.IsFile("other\\run.log"));
    EXPECT_EQ(Script(), kScript);

    // Under another spelling of the same folder too.
    std::filesystem::current_path(m_tmp.Native("setup\\res\\.."));
    EXPECT_EQ(KestUnpackMain("KestUnpack.exe /VERYSILENT", shell), KEST_EXIT_ANOTHER_RUN);
    EXPECT_EQ(Script(), kScript);
}

TEST_F(SetupFolderTest, AWhatIfMeetingAnotherRunSaysSoAndKeepsThatRunsLog) {
    COtherRun other;
    ASSERT_TRUE(other.Held());
    // The other run may be writing the very log that this check names.
    ASSERT_TRUE(m_tmp.WriteFile("other\\run.log", "the other run's lines\r\n"));
    CBoxShell shell;
    const std::string log = m_tmp.Native("other\\run.log");  // the name the log file opens
    EXPECT_EQ(KestUnpackMain("KestUnpack.exe /WHATIF /LOG=\"" + log + "\"", shell),
              KEST_EXIT_ANOTHER_RUN);
    const std::string says = "Another KestUnpack is running in this setup folder";
    // Position 0 means that nothing is printed ahead of the message.
    EXPECT_EQ(shell.console.find(says), 0u) << shell.console;
    std::string text;
    ASSERT_TRUE(m_tmp.ReadFile("other\\run.log", &text));
    // The old line still comes first and the new ones follow it, so the file was appended to, not
    // emptied.
    EXPECT_EQ(text.find("the other run's lines\r\n! KestUnpack "), 0u) << text;
    EXPECT_NE(text.find("! " + says), std::string::npos) << text;
    EXPECT_NE(text.find("! Exit code 1618: "), std::string::npos) << text;
    EXPECT_EQ(Script(), kScript);
}

TEST_F(SetupFolderTest, ARunInAnotherFolderIsNotHeldBack) {
    COtherRun other;
    // The other run took its lock while "setup" was current; only the run under test starts from
    // "other".
    std::filesystem::current_path(m_tmp.Native("other"));
    CBoxShell shell;
    // No script here: the run goes as far as reading it.
    EXPECT_EQ(KestUnpackMain("KestUnpack.exe /VERYSILENT /SUPPRESSMSGBOXES", shell),
              KEST_EXIT_FAILURE);
}

TEST_F(SetupFolderTest, ALogInTheSetupFolderIsRefusedAndNothingIsWritten) {
    struct Row {
        std::string log;
        bool inSetup;
    };
    const Row rows[] = {
        {"Setup.qsx", true},
        {"new.log", true},
        {".\\new.log", true},
        {"res\\new.log", true},
        {"res/deeper/new.log", true},
        {"..\\setup\\new.log", true},
        {"res\\..\\new.log", true},
        {m_tmp.Win("setup\\Setup.qsx"), true},
        {m_tmp.Win("setup\\res\\new.log"), true},
#ifdef _WIN32
        {"..\\SETUP\\NEW.LOG", true},
        {m_tmp.Win("SETUP\\setup.QSX"), true},
#endif
        {"..\\new.log", false},
        {"..\\other\\new.log", false},
        {m_tmp.Win("other\\new.log"), false},
        {m_tmp.Win("missing\\new.log"), false},
    };
    // The answer depends on where the path leads, not on its spelling: "res\..\new.log" counts as
    // inside, "..\new.log" does not. A folder that does not exist, as in the last row, still gets
    // an answer.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.log);
        EXPECT_EQ(IsInSetupFolder(row.log), row.inSetup);
    }

    CBoxShell shell;
    EXPECT_EQ(KestUnpackMain("KestUnpack.exe /LOG=Setup.qsx", shell), KEST_EXIT_BAD_COMMAND_LINE);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_NE(shell.boxes[0].find("is in the setup folder"), std::string::npos) << shell.boxes[0];
    EXPECT_EQ(Script(), kScript);
    // The silent switches suppress the box but not the refusal: the exit code is the same and the
    // box count below stays at 1.
    EXPECT_EQ(
        KestUnpackMain("KestUnpack.exe /VERYSILENT /SUPPRESSMSGBOXES /LOG=res\\new.log", shell),
        KEST_EXIT_BAD_COMMAND_LINE);
    EXPECT_FALSE(m_tmp.IsFile("setup\\res\\new.log"));
    EXPECT_EQ(shell.boxes.size(), 1u);
}

TEST(NumberedLogName, IsTheDateAndAThreeDigitNumber) {
    EXPECT_EQ(NumberedLogName("C:\\Temp\\", "2026-12-15", 1),
              "C:\\Temp\\KestUnpack 2026-12-15 #001.log");
    EXPECT_EQ(NumberedLogName("C:\\Temp\\", "2026-12-15", 42),
              "C:\\Temp\\KestUnpack 2026-12-15 #042.log");
    EXPECT_EQ(NumberedLogName("C:\\Temp\\", "2026-12-15", 999),
              "C:\\Temp\\KestUnpack 2026-12-15 #999.log");
}

TEST(LogFile, InTheTemporaryFolderItTakesTheFirstFreeNumber) {
    CTempDir temp;
#ifdef _WIN32
    // Points the temporary folder at an empty one, so that logs already on the machine cannot
    // shift the numbers.
    test::CScopedEnvironmentVariable tmp("TMP", temp.WinPath());
#else
    test::CScopedEnvironmentVariable tmp("TMPDIR", temp.NativePath());
#endif
    const std::string date = System().FormatLocalTime("%Y-%m-%d");
    // With 1 and 3 taken, the first log fills the gap at 2. The next one passes over 2, now in
    // use, and 3, and gets 4.
    ASSERT_TRUE(temp.WriteFile("KestUnpack " + date + " #001.log", "an earlier run"));
    ASSERT_TRUE(temp.WriteFile("KestUnpack " + date + " #003.log", "another"));

    CLogFile second;
    std::string path;
    std::string error;
    ASSERT_TRUE(second.CreateInTemp(path, error)) << error;
#ifdef _WIN32
    const std::string folder = temp.WinPath() + "\\";
#else
    const std::string folder = temp.NativePath() + "/";
#endif
    EXPECT_EQ(path, folder + "KestUnpack " + date + " #002.log");
    second.WriteLines("line\r\n");
    CLogFile fourth;
    ASSERT_TRUE(fourth.CreateInTemp(path, error)) << error;
    EXPECT_EQ(path, folder + "KestUnpack " + date + " #004.log");

    std::string text;
    EXPECT_TRUE(temp.ReadFile("KestUnpack " + date + " #001.log", &text));
    EXPECT_EQ(text, "an earlier run");
    // Read while the CLogFile is still alive, so a written line must reach the file without
    // waiting for the log to be closed.
    EXPECT_TRUE(temp.ReadFile("KestUnpack " + date + " #002.log", &text));
    EXPECT_EQ(text, "line\r\n");
}

}  // namespace kest
