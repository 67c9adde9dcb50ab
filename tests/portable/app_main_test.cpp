// The program's entry: modes, switches, log file and exit codes, with a shell that records its
// boxes and, when asked to, plays the progress window with a recorder.
#include "app/app_main.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/log_file.h"
#include "app/run_event.h"
#include "kest_version.h"
#include "platform/platform.h"
#include "run/destination_resolution.h"
#include "run/install_run.h"
#include "run_fixture.h"
#include "support/log_text.h"
#include "support/recorder_window.h"

namespace kest {

using run_test::GroupSpec;
using Lines = std::vector<std::string>;

namespace {

class CFakeShell : public IAppShell {
  public:
    void ShowMessage(const std::string& text, bool error) override {
        messages.push_back({text, error});
    }
    bool RunProgressWindow(const CWindowRun& run, bool autoClose, std::string& error) override {
        ++windowCalls;
        lastAutoClose = autoClose;
        if (!windowAvailable) {
            error = "no window here";
            return false;
        }
        run(window, window);
        return true;
    }
    void PrintToConsole(const std::string& text) override { console += text; }

    bool windowAvailable = false;
    test::CRecorderWindow window;
    int windowCalls = 0;
    bool lastAutoClose = false;
    std::vector<std::pair<std::string, bool>> messages;
    std::string console;
};

class AppMainTest : public run_test::RunTest {
  protected:
    // One group of two files into dest\Prog, confirmed when `confirm`.
    void WriteOneGroup(bool confirm = false, const std::string& missing = "") {
        WriteSource("a.dll");
        GroupSpec g;
        g.subDir = Dest("Prog");
        g.confirm = confirm;
        g.files = {"a.dll"};
        if (!missing.empty()) g.files.push_back(missing);
        g.regKey = reg.KeyPath("Stamp");
        WriteScript({g});
    }
    std::string LogPath() const { return tmp.Native("log.txt"); }
    // The whole log file.
    std::string RawLogFile() const {
        std::string text;
        return tmp.ReadFile("log.txt", &text) ? text : "<missing>";
    }
    // The run's part of the log, without its head and exit-code line.
    std::string LogFile() const { return test::LogBody(RawLogFile()); }
    int Run(const std::string& switches) {
        return KestUnpackMain("KestUnpack.exe " + switches, shell);
    }

    CFakeShell shell;
};

const char* const kSuccessLog =
    "Finisher 1.0.0.1 - parsing setup file\r\n"
    "Finished parsing setup file - Script created by Builder\r\n"
    "Processing Main\r\n"
    "Getting destination path \r\n"
    "Finished getting destination path \r\n"
    "Validating destination path\r\n"
    "Finished validating destination path\r\n"
    "Moving files into @\r\n"
    "Moving file a.dll\r\n"
    "Finished moving file a.dll\r\n"
    "Finished moving files into @\r\n"
    "Finished processing Main\r\n"
    "! All tasks completed successfully\r\n"
    "All tasks completed successfully\r\n";

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

std::string WithDir(std::string text, const std::string& dir) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, dir);
        at += dir.size();
    }
    return text;
}

}  // namespace

TEST_F(AppMainTest, VerySilentRunWritesTheLogAndSucceeds) {
    WriteOneGroup();
    EXPECT_EQ(Run("/VERYSILENT /SUPPRESSMSGBOXES /LOG=\"" + LogPath() + "\""), KEST_EXIT_SUCCESS);
    EXPECT_EQ(shell.windowCalls, 0);
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(LogFile(), WithDir(kSuccessLog, Dest("Prog") + "\\"));
    EXPECT_EQ(DestFile("Prog\\a.dll"), "data of a.dll");
    EXPECT_TRUE(FilesIn("setup").empty());
}

// Every box, shown or not, lands in the log after the lines before it, each line marked "! ";
// the failed group's note that its files were put back follows.
TEST_F(AppMainTest, LogHoldsBoxTextsAfterTheirLines) {
    WriteOneGroup(false, "missing.dll");
    EXPECT_EQ(Run("/VERYSILENT /LOG=\"" + LogPath() + "\""), KEST_EXIT_FAILURE);
    const std::string systemText = System().ErrorText(2);
    const std::string errorText = "Error moving file missing.dll : " + systemText;
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].first, errorText);
    EXPECT_TRUE(shell.messages[0].second);

    std::string firstLine = systemText.substr(0, systemText.find_first_of("\r\n"));
    const std::string log = LogFile();
    // The failure line, the system error's number once, then the box and the put-back note.
    const std::string expectedTail =
        errorText + "\r\n! System error 2: " + firstLine +
        "\r\n! Error moving file missing.dll : " + firstLine +
        "\r\n! The files of group Main were put back as they were.\r\n";
    ASSERT_GE(log.size(), expectedTail.size());
    EXPECT_EQ(log.substr(log.size() - expectedTail.size()), expectedTail) << log;
}

TEST_F(AppMainTest, MissingScriptFailsWithTheParseBox) {
    EXPECT_EQ(Run("/VERYSILENT /LOG=\"" + LogPath() + "\""), KEST_EXIT_FAILURE);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].first, kParseErrorMessage);
    EXPECT_EQ(LogFile(),
              "Finisher 1.0.0.1 - parsing setup file\r\n"
              "Error parsing setup file\r\n"
              "! An error occured while trying to parse the setup file\r\n"
              "! please ensure that you have a complete and uncorrupted set of setup files\r\n"
              "! If this problem persists, please contact Harnor LTD.\r\n"
              "! Setup.qsx: could not be read: " +
                  FirstLine(System().ErrorText(2)) +
                  "\r\n! System error 2: " + FirstLine(System().ErrorText(2)) + "\r\n");
}

// Confirmations answered without a dialog: /DIR wins over the proposed path in every mode, and
// the silent modes take the proposed path.
TEST_F(AppMainTest, ConfirmationsAreAnsweredByTheSwitches) {
    struct Row {
        std::string switches;
        bool window;
        std::string target;  // below dest
        bool autoClose;
    };
    const Row rows[] = {
        {"/DIR=\"" + Dest("Chosen") + "\"", true, "Chosen\\a.dll", false},
        {"/SILENT", true, "Prog\\a.dll", true},
        {"/SILENT /DIR=\"" + Dest("Chosen") + "\"", true, "Chosen\\a.dll", true},
        {"/VERYSILENT", false, "Prog\\a.dll", false},
        {"/VERYSILENT /DIR=\"" + Dest("Chosen") + "\"", false, "Chosen\\a.dll", false},
        {"/SILENT", false, "Prog\\a.dll", false},  // no window: /SILENT goes on unattended
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.switches);
        WriteOneGroup(true);
        CFakeShell fresh;
        fresh.windowAvailable = row.window;
        EXPECT_EQ(KestUnpackMain("k " + row.switches, fresh), KEST_EXIT_SUCCESS);
        EXPECT_TRUE(fresh.window.Questions().empty());
        EXPECT_EQ(DestFile(row.target), "data of a.dll");
        if (row.window) {
            EXPECT_EQ(fresh.lastAutoClose, row.autoClose);
        }
    }
}

TEST_F(AppMainTest, WindowModeExitCodes) {
    struct Row {
        const char* label;
        bool confirm;
        bool cancel;
        int stopAfterFiles;
        int exitCode;
    };
    const Row rows[] = {
        {"success", false, false, -1, KEST_EXIT_SUCCESS},
        {"cancelled question", true, true, -1, KEST_EXIT_CANCELLED},
        {"stop requested", false, false, 0, KEST_EXIT_CANCELLED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        WriteOneGroup(row.confirm);
        CFakeShell fresh;
        fresh.windowAvailable = true;
        if (row.cancel) fresh.window.AnswerCancel();
        if (row.stopAfterFiles >= 0) fresh.window.StopAfterFiles(row.stopAfterFiles);
        EXPECT_EQ(KestUnpackMain("k", fresh), row.exitCode);
        EXPECT_EQ(fresh.windowCalls, 1);
        EXPECT_FALSE(fresh.lastAutoClose);
    }
}

// The plain mode must be able to ask: without its window it installs nothing, deletes nothing,
// and says why in a box and in the log.
TEST_F(AppMainTest, PlainModeWithoutWindowFailsAndTouchesNothing) {
    WriteOneGroup();
    EXPECT_EQ(Run("/LOG=\"" + LogPath() + "\""), KEST_EXIT_FAILURE);
    EXPECT_EQ(shell.windowCalls, 1);
    const std::string text = std::string(kNoWindowMessage) + "no window here";
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].first, text);
    EXPECT_TRUE(shell.messages[0].second);
    EXPECT_EQ(LogFile(), "! " + text + "\r\n");
    EXPECT_EQ(FilesIn("setup"), (Lines{"Setup.qsx", "a.dll"}));
    EXPECT_TRUE(FilesIn("dest").empty());
}

TEST_F(AppMainTest, RefusalsTouchNothing) {
    struct Row {
        std::string switches;
        int exitCode;
        std::string messagePart;  // "": no box
    };
    const Row rows[] = {
        {"/QUIET", KEST_EXIT_BAD_COMMAND_LINE, "/QUIET"},
        {"/VERYSILENT /SUPPRESSMSGBOXES /BAD", KEST_EXIT_BAD_COMMAND_LINE, ""},
        {"/LOG=\"" + tmp.Native("no\\such\\dir\\log.txt") + "\"", KEST_EXIT_FAILURE, "log file"},
        {"/VERYSILENT /SUPPRESSMSGBOXES /LOG=\"" + tmp.Native("no\\such\\log.txt") + "\"",
         KEST_EXIT_FAILURE, ""},
        {"/?", KEST_EXIT_SUCCESS, "KestUnpack " KEST_VERSION_DISPLAY "\n\nUsage"},
    };
    WriteOneGroup();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.switches);
        CFakeShell fresh;
        fresh.windowAvailable = true;
        EXPECT_EQ(KestUnpackMain("k " + row.switches, fresh), row.exitCode);
        EXPECT_EQ(fresh.windowCalls, 0);
        if (row.messagePart.empty()) {
            EXPECT_TRUE(fresh.messages.empty());
        } else {
            ASSERT_EQ(fresh.messages.size(), 1u);
            EXPECT_NE(fresh.messages[0].first.find(row.messagePart), std::string::npos)
                << fresh.messages[0].first;
        }
        EXPECT_EQ(FilesIn("setup"), (Lines{"Setup.qsx", "a.dll"}));
    }
}

// A target held open for the whole run: the unattended modes schedule it for the next restart
// without asking, the plain mode asks (also with /DIR), and the exit code says a restart is
// needed. The log file carries the scheduling line and the outcome's restart line.
TEST_F(AppMainTest, TargetInUseEndsInARestartPending) {
    struct Row {
        std::string switches;
        bool window;
        bool asked;
    };
    const Row rows[] = {
        {"/VERYSILENT", false, false},
        {"/SILENT", true, false},
        {"", true, true},
        {"/DIR=\"" + Dest("Prog") + "\"", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.switches);
        WriteOneGroup(true);
        ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\a.dll", "old"));
        run_test::CBusyTargetFiles files;
        CScopedPlatform use(&files, nullptr, nullptr);
        CFakeShell fresh;
        fresh.windowAvailable = row.window;
        fresh.window.AnswerOk(Dest("Prog"));
        fresh.window.AnswerFileInUse(CFileInUseAnswer::ReplaceAtRestart);
        EXPECT_EQ(KestUnpackMain("k " + row.switches + " /LOG=\"" + LogPath() + "\"", fresh),
                  KEST_EXIT_RESTART_NEEDED);
        EXPECT_EQ(fresh.window.InUseQuestions().size(), row.asked ? 1u : 0u);
        EXPECT_EQ(files.scheduled.size(), 1u);
        const std::string log = LogFile();
        EXPECT_NE(log.find("Scheduling " + Dest("Prog") +
                           "\\a.dll to be replaced when Windows "
                           "restarts\r\n"),
                  std::string::npos)
            << log;
        const std::string tail =
            "! All tasks completed successfully\r\n"
            "! Windows must be restarted to complete the installation.\r\n"
            "All tasks completed successfully\r\n"
            "Windows must be restarted to complete the installation.\r\n";
        ASSERT_GE(log.size(), tail.size());
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
        // The detail line says where the file waits.
        EXPECT_NE(RawLogFile().find(" file a.dll (" +
                                    std::to_string(std::string("data of a.dll").size()) +
                                    " bytes) to " + Dest("Prog") +
                                    "\\a.dll: waits beside its target for Windows to restart\r\n"),
                  std::string::npos)
            << RawLogFile();
        std::filesystem::remove_all(tmp.Native("dest\\Prog"));
    }
}

// The log starts with who ran what, where and when, and ends with the exit code and its meaning.
TEST_F(AppMainTest, LogHasItsHeadAndExitLine) {
    WriteOneGroup();
    const std::string switches = "/VERYSILENT /SUPPRESSMSGBOXES /LOG=\"" + LogPath() + "\"";
    EXPECT_EQ(Run(switches), KEST_EXIT_SUCCESS);
    const std::string log = RawLogFile();
    const std::string head = test::FirstLogLines(log, test::kLogHeaderLines);
    const std::string started = "! KestUnpack " KEST_VERSION_DISPLAY " log, started ";
    ASSERT_EQ(head.compare(0, started.size(), started), 0) << head;
    // "YYYY-MM-DD HH:MM:SS (local time)"
    const std::string time = head.substr(started.size(), head.find("\r\n") - started.size());
    EXPECT_EQ(time.size(), 32u) << time;
    EXPECT_EQ(time.substr(19), " (local time)");
    EXPECT_EQ(head.substr(head.find("\r\n") + 2), "! Command line: KestUnpack.exe " + switches +
                                                      "\r\n"
                                                      "! Account: HOST\\tester\r\n"
                                                      "! Setup folder: " +
                                                      System().CurrentDirectory() +
                                                      "\r\n"
                                                      "! System: Windows 10.0.19045\r\n");
    const std::string last =
        "All tasks completed successfully\r\n"
        "! Exit code 0: the installation succeeded.\r\n";
    const std::string lines = test::WithoutDetailLines(log);
    ASSERT_GE(lines.size(), last.size());
    EXPECT_EQ(lines.substr(lines.size() - last.size()), last);
}

// One Application event per run, its kind and id from the exit code; /WHATIF writes none.
TEST_F(AppMainTest, EveryRunEndsWithOneEvent) {
    struct Row {
        std::string switches;
        bool writeScript;
        CEventType type;
        std::uint32_t id;
        std::string exitLine;
    };
    const Row rows[] = {
        {"/VERYSILENT", true, CEventType::Information, KEST_EVENT_SUCCEEDED,
         "Exit code 0: the installation succeeded."},
        {"/VERYSILENT /SUPPRESSMSGBOXES", false, CEventType::Error, KEST_EVENT_FAILED,
         "Exit code 1603: the installation failed."},
        {"/VERYSILENT /SUPPRESSMSGBOXES /LOG=\"" + tmp.Native("setup\\in.log") + "\"", true,
         CEventType::Error, KEST_EVENT_FAILED, "Exit code 1639: the command line is invalid."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.switches);
        if (row.writeScript) WriteOneGroup();
        m_system.events.clear();
        CFakeShell fresh;
        KestUnpackMain("k " + row.switches, fresh);
        ASSERT_EQ(m_system.events.size(), 1u);
        const auto& event = m_system.events[0];
        EXPECT_EQ(event.source, "KestUnpack");
        EXPECT_EQ(event.type, row.type);
        EXPECT_EQ(event.id, row.id);
        std::string expected = "KestUnpack " KEST_VERSION_TEXT ": " + row.exitLine +
                               "\r\nSetup folder: " + System().CurrentDirectory();
        if (row.writeScript) expected += "\r\nScript created by: Builder";
        EXPECT_EQ(event.text, expected);
        std::filesystem::remove_all(tmp.Native("dest\\Prog"));
    }
    m_system.events.clear();
    WriteOneGroup();
    EXPECT_EQ(Run("/WHATIF"), KEST_EXIT_SUCCESS);
    EXPECT_TRUE(m_system.events.empty());
}

// Where nobody can see a window (a service, the System account), nothing waits for a click: the
// silent modes drop their boxes, and the plain mode fails at once, touching nothing.
TEST_F(AppMainTest, WithoutAnInteractiveDesktopNothingWaits) {
    struct Row {
        std::string switches;
        int exitCode;
        bool touched;      // the run went ahead
        bool consoleText;  // the usage text went to the console
    };
    const Row rows[] = {
        {"/VERYSILENT", KEST_EXIT_FAILURE, true, false},
        {"/SILENT", KEST_EXIT_FAILURE, true, false},
        {"", KEST_EXIT_FAILURE, false, false},
        {"/DIR=\"" + Dest("Chosen") + "\"", KEST_EXIT_FAILURE, false, false},
        {"/VERYSILENT /BOGUS", KEST_EXIT_BAD_COMMAND_LINE, false, false},
        {"/?", KEST_EXIT_SUCCESS, false, true},
    };
    m_system.interactive = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.switches);
        WriteOneGroup(false, "missing.dll");
        CFakeShell fresh;
        fresh.windowAvailable = true;
        EXPECT_EQ(KestUnpackMain("k " + row.switches + " /LOG=\"" + LogPath() + "\"", fresh),
                  row.exitCode);
        EXPECT_TRUE(fresh.messages.empty());
        EXPECT_EQ(!fresh.console.empty(), row.consoleText);
        EXPECT_EQ(LogFile().find("Processing Main") != std::string::npos, row.touched);
        if (!row.touched) {
            EXPECT_TRUE(FilesIn("dest").empty());
            EXPECT_EQ(FilesIn("setup"), (Lines{"Setup.qsx", "a.dll"}));
        }
        if (row.switches.empty()) {
            EXPECT_EQ(fresh.windowCalls, 0);
            EXPECT_EQ(LogFile(), "! " + std::string(kNoDesktopMessage) + "\r\n");
        }
        std::filesystem::remove_all(tmp.Native("dest\\Prog"));
        std::filesystem::remove(LogPath());
    }
}

// A /LOG file that a group whose folder is known at the start would install over is refused
// before anything is touched; the same name in a folder the run does not know yet is not.
TEST_F(AppMainTest, LogThatTheRunWouldInstallOverIsRefused) {
    struct Row {
        std::string switches;
        bool confirm;
        std::string logBelowDest;  // the log file, below "dest"
        int exitCode;
    };
    const Row rows[] = {
        {"/VERYSILENT", false, "Prog\\a.dll", KEST_EXIT_BAD_COMMAND_LINE},
        {"/VERYSILENT", false, "Prog\\A.DLL", KEST_EXIT_BAD_COMMAND_LINE},
        {"/VERYSILENT", true, "Prog\\a.dll", KEST_EXIT_BAD_COMMAND_LINE},
        {"/VERYSILENT /DIR=\"" + Dest("Chosen") + "\"", true, "Chosen\\a.dll",
         KEST_EXIT_BAD_COMMAND_LINE},
        {"/VERYSILENT /DIR=\"" + Dest("Chosen") + "\"", true, "Prog\\a.dll", KEST_EXIT_SUCCESS},
        {"/VERYSILENT", false, "Prog\\b.dll", KEST_EXIT_SUCCESS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.switches + " " + row.logBelowDest);
        WriteOneGroup(row.confirm);
        ASSERT_TRUE(tmp.MakeDirectory("dest\\Prog"));
        ASSERT_TRUE(tmp.MakeDirectory("dest\\Chosen"));
        const std::string log = tmp.Native("dest\\" + row.logBelowDest);
        CFakeShell fresh;
        EXPECT_EQ(KestUnpackMain("k " + row.switches + " /LOG=\"" + log + "\"", fresh),
                  row.exitCode);
        if (row.exitCode == KEST_EXIT_BAD_COMMAND_LINE) {
            ASSERT_EQ(fresh.messages.size(), 1u);
            EXPECT_NE(fresh.messages[0].first.find("which the group \"Main\" installs"),
                      std::string::npos)
                << fresh.messages[0].first;
            EXPECT_EQ(FilesIn("setup"), (Lines{"Setup.qsx", "a.dll"}));
            EXPECT_TRUE(FilesIn("dest\\Prog").empty());
            EXPECT_TRUE(FilesIn("dest\\Chosen").empty());
        }
        std::filesystem::remove_all(tmp.Native("dest\\Prog"));
        std::filesystem::remove_all(tmp.Native("dest\\Chosen"));
    }
}

// With /EXEFOLDER the folder of the program is the setup folder, whatever the current one is.
TEST_F(AppMainTest, ExeFolderSwitchMakesTheProgramsFolderTheSetupFolder) {
    WriteOneGroup();
    m_system.moduleFileName = tmp.Win("setup\\KestUnpack.exe");
    std::filesystem::current_path(tmp.Native("dest"));
    EXPECT_EQ(Run("/VERYSILENT /EXEFOLDER"), KEST_EXIT_SUCCESS);
    EXPECT_EQ(DestFile("Prog\\a.dll"), "data of a.dll");
    EXPECT_TRUE(FilesIn("setup").empty());
}

// Devices take the log as a sink; a file of that name in a folder is a device too.
TEST(LogFileNames, DevicesAreKnownByName) {
    struct Row {
        const char* path;
        bool device;
    };
    const Row rows[] = {
        {"NUL", true},
        {"nul", true},
        {"NUL:", true},
        {"CON", true},
        {"C:\\Logs\\nul", true},
        {"\\\\.\\NUL", true},
        {"//./nul", true},
        {"\\\\.\\pipe\\logs", true},
        {"COM3", true},
        {"CONOUT$", true},
        // As Windows treats them: a device with any extension, in any folder.
        {"NUL.log", true},
        {"C:\\Logs\\Con.txt", true},
        {"LPT1 .txt", true},
        {"\\\\.\\nul.log", true},
        {"nullog", false},
        {"C:\\NUL\\a.log", false},
        {"\\\\.\\C:\\a.log", false},
        {"\\\\.\\pipe\\", false},
        {"log.txt", false},
        {"COM10", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(IsDeviceName(row.path), row.device);
    }
}

}  // namespace kest
