// End-to-end runs of KestUnpack.exe in a real window (Wine and Xvfb here): each scenario
// prepares a setup folder, starts the program in it, plays the user's part through the windows
// (reading the log, answering the dialogs and boxes, closing the window), then checks the exit
// code, the files and the registry.
//
//   kest_e2e_driver --exe KestUnpack.exe --probe chooser_probe.exe --shots <host folder>
//                   [--list] [scenario ...]
// The current directory is the work folder. Prints one line per check that failed and ends
// with 0 when every scenario passed.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui_driver.h"
#include "kest_version.h"
#include "screenshot.h"
#include "setup_folder.h"

namespace kest::e2e {
namespace {

// Bounds the wait for a window or box to appear or close, 20 seconds by default. Waits on the work
// itself, such as log lines and the program's end, use the longer limit below.
constexpr DWORD kWindowTimeout = 20000;
constexpr DWORD kRunTimeout = 120000;  // a long run on a busy machine
constexpr DWORD kExitSuccess = 0;
// The three failure codes are the Windows Installer's well-known ones: cancelled by the user,
// fatal failure, and another installation already running. The checks compare the full value, so
// the driver has to read it as a process code and not through a shell.
constexpr DWORD kExitCancelled = 1602;
constexpr DWORD kExitFailure = 1603;
constexpr DWORD kExitAnotherRun = 1618;
// Control ids by which the driver finds fields in the program's windows from outside the process.
// They have to equal the ids in the program's dialogs; with a different id the matchers below
// recognise nothing and the scenario ends in a timeout.
constexpr int kLogEdit = 1002;
constexpr int kStepBar = 1001;
constexpr int kDestText = 1005;
constexpr int kDestPath = 1022;
constexpr int kBrowse = 1023;

// Compared whole with the text of the box, so each line break and full stop counts. A change to
// the program's wording has to be made here too.
constexpr char kRegistryMessage[] =
    "Error - Could not locate the required destination directory registry entry.\n"
    "please ensure that you have a complete and uncorrupted set of setup files.\n"
    "If this problem persists, please reinstall the parent application.\n"
    "If the problem still persists then please contact Harnor LTD.";
// Serves twice: as the exact text of the success box and as the last log line, which comes once
// that box is closed.
constexpr char kSuccessText[] = "All tasks completed successfully";
constexpr char kNotFullPathText[] =
    "Please enter a full path, such as C:\\Program Files\\App, or a network share such as "
    "\\\\server\\share\\App.";

// Filled once in main and then shared by the scenarios through a reference. The work folder is the
// driver's current directory, under which the scenario folders lie.
struct CConfig {
    std::string exe;
    std::string probe;
    std::string shots;  // host path
    std::string work;   // Windows path
};

// A failed step that makes the rest of the scenario pointless.
struct CAbort : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Asks for the caption and the log field together, so another window with the same caption but
// without a log is passed over. The unused pointer is there because the window search passes a
// context argument to its matchers.
bool IsProgressWindow(HWND window, const void*) {
    return WindowText(window) == "KestUnpack" && GetDlgItem(window, kLogEdit) != nullptr;
}
// Goes by one control id and not by the caption, so the same matcher finds the success box, the
// error boxes and the stop question. A caller that expects a second box must therefore wait until
// the first is gone.
bool IsMessageBox(HWND window, const void*) { return GetDlgItem(window, 0xFFFF) != nullptr; }
bool IsDestDialog(HWND window, const void*) {
    return WindowText(window) == "Destination Directory" && GetDlgItem(window, kDestPath);
}
constexpr int kInUseAtRestart = 1052;
constexpr int kInUseText = 1051;
bool IsFileInUseDialog(HWND window, const void*) {
    return WindowText(window) == "File in Use" && GetDlgItem(window, kInUseAtRestart);
}
// Looks at the window's direct children only. BrowseShellFolder later fetches the tree with
// FindWindowExA, which also searches direct children, so a window accepted here has the tree where
// that step expects it.
bool IsShellBrowser(HWND window, const void*) {
    char name[64] = {};
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        GetClassNameA(child, name, sizeof(name));
        if (std::strcmp(name, "SysTreeView32") == 0) return true;
    }
    return false;
}
bool IsOldStyleDialog(HWND window, const void*) {
    return GetDlgItem(window, 1121) && GetDlgItem(window, 1137) && GetDlgItem(window, 1152);
}

// A closing line break adds no empty line: "a\r\n" gives one line, because after it `from` is 3,
// the length of the text. "a\r\nb" gives two, the last one without a break, and an empty text
// gives none. Empty lines in between are kept.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) {
            if (from < text.size()) lines.push_back(text.substr(from));
            return lines;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
}

// Puts a line break after the last line as well, since the log ends every line with one. The
// result can be compared directly with the log's text.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The length is tested first because the subtraction is unsigned: a text of 3 characters and a
    // tail of 5 would give a huge position, and compare would throw.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One scenario's run: the program, its windows, and the checks that failed.
class CRun {
  public:
    // The configuration is kept by reference and must outlive the run; main owns it. The
    // scenario's name also names its setup folder under the work folder, so two scenarios must not
    // share a name.
    CRun(const CConfig& config, const std::string& name)
        : m_config(config), m_name(name), m_folder(config.work, name) {}

    CSetupFolder& Folder() { return m_folder; }
    const std::vector<std::string>& Failures() const { return m_failures; }

    // Quotes the program's path but appends the arguments as they are, so a caller has to quote
    // those that contain blanks. A program that does not start ends the scenario, as no later step
    // could succeed.
    void Start(const std::string& arguments = std::string()) {
        std::string line = "\"" + m_config.exe + "\"";
        if (!arguments.empty()) line += " " + arguments;
        if (!m_process.Start(line, m_folder.Path())) throw CAbort("cannot start " + line);
    }

    // Searches for the window on the first call and keeps the handle, so later calls cost no
    // search and go on naming the same window even after it has closed. The first call may wait up
    // to 20 seconds and throws CAbort when nothing appears.
    HWND Progress() {
        if (!m_progress)
            m_progress =
                Need(WaitForWindow(m_process.Id(), IsProgressWindow, nullptr, kWindowTimeout),
                     "the progress window");
        return m_progress;
    }
    std::string Log() { return ItemText(Progress(), kLogEdit); }
    void WaitForLog(const std::function<bool(const std::string&)>& condition,
                    const std::string& what) {
        // Reads the whole log afresh for each test of the condition, since the program keeps
        // appending to it. On a timeout the log is read once more, so the message shows how far
        // the run really got.
        if (!WaitUntil([&] { return condition(Log()); }, kRunTimeout))
            throw CAbort("the log never showed " + what + "; it reads:\n" + Log());
    }
    // Waits for the success box, checks its text, closes it, and waits for its log line.
    void AcceptSuccessBox(DWORD timeoutMs = kWindowTimeout) {
        // The text is read before the click because the box is gone afterwards. The log line is
        // awaited last: the program writes it after the box closes, so waiting for it first would
        // never end.
        HWND box = Box(timeoutMs);
        ExpectEqual(MessageBoxText(box), kSuccessText, "success box");
        Click(box, IDOK);
        WaitForLogEnd(kSuccessText);
    }
    void WaitForLogEnd(const std::string& line) {
        // The added line break makes sure that the line is complete and not still being written.
        // Just the end of the log is compared, so a longer line that ends in the same words
        // matches too.
        WaitForLog([&](const std::string& log) { return EndsWith(log, line + "\r\n"); },
                   "the last line \"" + line + "\"");
    }
    // The default suits a box that follows soon after an action. A caller whose box comes at the
    // end of a long copy passes kRunTimeout instead.
    HWND Box(DWORD timeoutMs = kWindowTimeout) {
        return Need(WaitForWindow(m_process.Id(), IsMessageBox, nullptr, timeoutMs),
                    "a message box");
    }
    HWND Wait(bool (*match)(HWND, const void*), const char* what) {
        return Need(WaitForWindow(m_process.Id(), match, nullptr, kWindowTimeout), what);
    }
    // Waits until no box of the program is open any more.
    void WaitBoxGone(HWND box) {
        // A box counts as gone when its handle is dead or when it is merely hidden, because a
        // dialog can be hidden some time before it is destroyed.
        if (!WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, kWindowTimeout))
            throw CAbort("a box did not close");
    }
    void CloseWindow() { Close(Progress()); }
    // Closes the window once the run has ended. A run that has given its result is over: the
    // window never asks whether to stop it, even while its worker is still finishing.
    void CloseAfterRun() {
        CloseWindow();
        HWND question = nullptr;
        // Polls for whichever comes first, the end of the process or a question. The search inside
        // has a timeout of 0, so it looks once and leaves the waiting to WaitUntil. The result is
        // not tested: a program that neither asks nor ends is caught by the ExpectExit that
        // follows in the scenarios.
        WaitUntil(
            [&] {
                question = WaitForWindow(m_process.Id(), IsMessageBox, nullptr, 0);
                return !m_process.Running() || question;
            },
            kWindowTimeout);
        // The message is built even when the check passes, which is why the box's text is asked
        // for only when there is a box.
        Expect(!question,
               "a close after the run asked: " + (question ? MessageBoxText(question) : ""));
        if (question) Click(question, IDNO);
    }
    // Throws when the program is still running after two minutes, whereas a wrong code is left to
    // the caller: ExpectExit notes it and lets the scenario go on to check the files.
    DWORD WaitExit() {
        DWORD code = 0;
        if (!m_process.WaitForExit(kRunTimeout, code)) throw CAbort("the program did not end");
        return code;
    }
    void Shot(HWND window, const std::string& name) {
        if (!SaveScreenshot(window, m_config.shots, name))
            Expect(false, "could not save the picture " + name);
    }

    // Notes the failure and returns, so one scenario can report several wrong results. CAbort is
    // for a missing window or a program that does not start, after which further steps mean
    // nothing. The description is evaluated in either case, so it must be valid to compute when
    // the check passes.
    void Expect(bool ok, const std::string& what) {
        if (!ok) m_failures.push_back(what);
    }
    void ExpectEqual(const std::string& actual, const std::string& expected,
                     const std::string& what) {
        // The brackets make blanks at the ends visible; some expected log lines really end in one.
        if (actual != expected)
            m_failures.push_back(what + ":\n  expected: [" + expected + "]\n  actual:   [" +
                                 actual + "]");
    }
    void ExpectExit(DWORD expected) {
        DWORD code = WaitExit();
        Expect(code == expected,
               "exit code " + std::to_string(code) + ", expected " + std::to_string(expected));
    }
    // Compares the installed bytes with the content computed for this name and size, so both must
    // be the values that the scenario gave to WriteSource. A file that cannot be read fails the
    // same check.
    void ExpectInstalled(const std::string& directory, const std::string& name, std::size_t size) {
        std::string content;
        Expect(ReadFileBytes(directory + "\\" + name, content) &&
                   content == ExpectedSourceContent(name, size),
               name + " is not installed in " + directory);
    }

    CProcess& Process() { return m_process; }
    const CConfig& Config() const { return m_config; }

  private:
    // Turns a null window into an abort, so callers of Box, Wait and Progress can use the handle
    // without testing it.
    HWND Need(HWND window, const std::string& what) {
        if (!window) throw CAbort(what + " did not appear");
        return window;
    }

    const CConfig& m_config;
    std::string m_name;
    CSetupFolder m_folder;
    CProcess m_process;
    HWND m_progress = nullptr;
    std::vector<std::string> m_failures;
};

// Makes a group whose destination is written out in full in the script. Its registry value lies
// under the test key in a subkey named after the group, so scenarios that use the same group name
// share one stamp.
CGroupSpec AbsoluteGroup(const std::string& name, const std::string& directory, bool confirm,
                         std::vector<std::string> files) {
    CGroupSpec group;
    group.name = name;
    group.subDir = directory;
    group.confirm = confirm;
    group.files = std::move(files);
    group.regKey = std::string("HKEY_CURRENT_USER\\") + kTestKey + "\\" + name;
    group.regEntry = "LastUpdate";
    return group;
}

// The log of a successful run of one group, as the window shows it (without the final line).
std::vector<std::string> SuccessLog(const std::string& group, const std::string& directory,
                                    const std::vector<std::string>& files) {
    // The blanks at the end of two of these lines belong to the log's text. `directory` is given
    // with its trailing backslash, as the log shows it. With two files the table has 14 lines: 8
    // here, 2 for each file and 2 at the end.
    std::vector<std::string> lines = {
        "KestUnpack " KEST_VERSION_TEXT " - parsing setup file",
        "Finished parsing setup file - Script created by E2E",
        "Processing " + group,
        "Getting destination path ",
        "Finished getting destination path ",
        "Validating destination path",
        "Finished validating destination path",
        "Moving files into " + directory,
    };
    for (const std::string& file : files) {
        lines.push_back("Moving file " + file);
        lines.push_back("Finished moving file " + file);
    }
    lines.push_back("Finished moving files into " + directory);
    lines.push_back("Finished processing " + group);
    return lines;
}

// --- the scenarios -------------------------------------------------------------------------

void SuccessWithBox(CRun& run) {
    const std::string dest = run.Folder().Inside("dest");
    run.Folder().WriteSource("a.dll", 3000);
    run.Folder().WriteSource("b.dll", 100);
    run.Folder().WriteScript({AbsoluteGroup("Main", dest, false, {"a.dll", "b.dll"})});
    run.Start();
    HWND box = run.Box();
    run.ExpectEqual(MessageBoxText(box), kSuccessText, "success box");
    // While the box is open the program is waiting, so the log can be compared whole. It must not
    // yet hold the success line, which is added to the table after the click.
    std::vector<std::string> expected = SuccessLog("Main", dest + "\\", {"a.dll", "b.dll"});
    run.ExpectEqual(run.Log(), Joined(expected), "log while the box is open");
    run.Shot(run.Progress(), "progress_window");
    run.Shot(box, "success_box");
    Click(box, IDOK);
    run.WaitForLogEnd(kSuccessText);
    expected.push_back(kSuccessText);
    run.ExpectEqual(run.Log(), Joined(expected), "log after the box");
    // After a success with a box the window stays until the user closes it; only then may the
    // process end.
    run.Expect(run.Process().Running(), "the window closed by itself");
    run.CloseAfterRun();
    run.ExpectExit(kExitSuccess);
    run.ExpectInstalled(dest, "a.dll", 3000);
    run.ExpectInstalled(dest, "b.dll", 100);
    std::string stamp;
    run.Expect(ReadStamp("Main", "LastUpdate", stamp) && LooksLikeStamp(stamp),
               "stamp [" + stamp + "]");
    // A successful run removes its script and sources from the setup folder. This is looked at
    // after the exit, when the program can no longer be busy deleting.
    run.Expect(!FileExists(run.Folder().Path() + "\\Setup.qsx") &&
                   !FileExists(run.Folder().Path() + "\\a.dll"),
               "the setup files were not deleted");
}

void ConfirmEditedPath(CRun& run) {
    const std::string proposed = run.Folder().Inside("proposed");
    // The chosen folder lies two levels down, so the install has to work for a nested path that
    // differs from the proposed one.
    const std::string chosen = run.Folder().Inside("chosen\\deeper");
    run.Folder().WriteSource("c.dat", 500);
    run.Folder().WriteScript({AbsoluteGroup("Edit Group", proposed, true, {"c.dat"})});
    run.Start();
    HWND dialog = run.Wait(IsDestDialog, "the destination dialog");
    const std::string text = ItemText(dialog, kDestText);
    // Matched letter for letter as the dialog shows it, spelling included. The second condition
    // makes sure that the group's name stands in the text and that FILE_GROUP_NAME is not left
    // there.
    run.Expect(text.find("the file group \"Edit Group\" into the fiollowing directory.\n") !=
                       std::string::npos &&
                   text.find("FILE_GROUP_NAME") == std::string::npos,
               "dialog text: " + text);
    run.ExpectEqual(ItemText(dialog, kDestPath), proposed + "\\", "proposed path");
    run.Expect(!IsWindowEnabled(run.Progress()), "the progress window is enabled under the dialog");
    run.Shot(dialog, "destination_dialog");
    SetItemText(dialog, kDestPath, chosen);  // no trailing backslash: the dialog adds it
    Click(dialog, IDOK);
    run.AcceptSuccessBox();
    // The field was given no trailing backslash, so finding one directly before the line break
    // shows that the dialog completed the path before the run used it.
    run.Expect(run.Log().find("Moving files into " + chosen + "\\\r\n") != std::string::npos,
               "log does not move into the chosen path: " + run.Log());
    run.CloseAfterRun();
    run.ExpectExit(kExitSuccess);
    run.ExpectInstalled(chosen, "c.dat", 500);
    run.Expect(!FileExists(proposed + "\\c.dat"), "a file went to the proposed path");
}

void CancelDialog(CRun& run) {
    const std::string dest = run.Folder().Inside("dest");
    run.Folder().WriteSource("c.dat", 10);
    run.Folder().WriteScript({AbsoluteGroup("Cancelled", dest, true, {"c.dat"})});
    run.Start();
    HWND dialog = run.Wait(IsDestDialog, "the destination dialog");
    Click(dialog, IDCANCEL);
    run.WaitForLogEnd("User cancelled installation");
    std::vector<std::string> lines = SplitLines(run.Log());
    // Six lines means that the run stopped right after the dialog: three up to the group's name,
    // the two about the destination path, and the cancel line. Validation or a file move would
    // have made it longer.
    run.Expect(lines.size() == 6 && lines[3] == "Getting destination path " &&
                   lines[4] == "Finished getting destination path ",
               "log after cancel: " + run.Log());
    // The progress window is itself counted here, so one means that nothing else is open.
    run.Expect(DialogsOf(run.Process().Id()).size() == 1, "a box came with the cancel");
    run.CloseAfterRun();
    run.ExpectExit(kExitCancelled);
    run.Expect(!FileExists(dest + "\\c.dat"), "a file was installed after cancel");
    std::string stamp;
    run.Expect(!ReadStamp("Cancelled", "LastUpdate", stamp), "a stamp was written after cancel");
}

void RegistryError(CRun& run) {
    // The group's directory is relative, so the run needs a base path from the registry. It is
    // sent to a key named Missing, which the scenario does not create, and so the lookup fails
    // before a file is touched.
    CGroupSpec group = AbsoluteGroup("Viewer", "Viewer", false, {"v.exe"});
    group.relative = true;
    group.locRegKey = std::string("HKEY_CURRENT_USER\\") + kTestKey + "\\Missing";
    group.locRegEntry = "InstallPath";
    run.Folder().WriteSource("v.exe", 10);
    run.Folder().WriteScript({group});
    run.Start();
    HWND box = run.Box();
    run.ExpectEqual(MessageBoxText(box), kRegistryMessage, "registry error box");
    run.Expect(EndsWith(run.Log(), "Error getting destination path from the registry\r\n"),
               "log under the error box: " + run.Log());
    run.Expect(!IsWindowEnabled(run.Progress()), "the progress window is enabled under the box");
    run.Shot(box, "registry_error_box");
    Click(box, IDOK);
    run.WaitBoxGone(box);
    // Gives a window that would wrongly close itself the time to do so; without the pause the next
    // check could pass too early.
    Sleep(300);
    run.Expect(run.Process().Running(), "the window closed by itself after the error");
    run.CloseAfterRun();
    run.ExpectExit(kExitFailure);
}

void CopyFailure(CRun& run) {
    const std::string dest = run.Folder().Inside("dest");
    run.Folder().WriteSource("present.dll", 64);
    // The missing file comes second on purpose: present.dll has to be copied first, so that the
    // failure leaves something to take back. No source is written for absent.dll.
    run.Folder().WriteScript({AbsoluteGroup("Broken", dest, false, {"present.dll", "absent.dll"})});
    run.Start();
    HWND box = run.Box();
    const std::string text = MessageBoxText(box);
    // The fixed part is 31 characters long: 18 for "Error moving file ", 10 for the name and 3 for
    // " : ". A longer text therefore proves that a reason follows.
    run.Expect(text.rfind("Error moving file absent.dll : ", 0) == 0 && text.size() > 31,
               "copy failure box: " + text);
    // The line break in front makes sure that the error starts a log line of its own.
    run.Expect(run.Log().find("\r\nError moving file absent.dll : ") != std::string::npos,
               "log: " + run.Log());
    run.Shot(box, "copy_failure_box");
    Click(box, IDOK);
    run.WaitBoxGone(box);
    run.CloseAfterRun();
    run.ExpectExit(kExitFailure);
    // The group is all or nothing: the file copied before the failing one is gone again.
    run.Expect(!FileExists(dest + "\\present.dll"), "a failed group left present.dll installed");
    std::string stamp;
    run.Expect(!ReadStamp("Broken", "LastUpdate", stamp), "a stamp was written after a failure");
}

// Opens `path` as a running program holds its DLL: others may read it, not replace it.
class CHeldFile {
  public:
    explicit CHeldFile(const std::string& path)
        : m_handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~CHeldFile() { Release(); }
    bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }
    // May be called more than once: the handle is marked invalid after closing, so the destructor
    // does not close it again when a scenario has already let go.
    void Release() {
        if (Held()) CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE m_handle;
};

// A target in use: the question names it; the program holding it is closed and the user tries
// again (`tryAgain`), or cancels, which fails the group as any copy failure does.
void TargetInUse(CRun& run, bool tryAgain) {
    const std::string dest = run.Folder().Inside("dest");
    CreateDirectoryA(dest.c_str(), nullptr);
    const std::string target = dest + "\\a.dll";
    // The old target is written and its handle closed before CHeldFile opens the file. This handle
    // shares nothing, so the hold would fail while it is open.
    HANDLE old = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(old, "old", 3, &written, nullptr);
    CloseHandle(old);
    run.Folder().WriteSource("a.dll", 64);
    run.Folder().WriteScript({AbsoluteGroup("Busy", dest, false, {"a.dll"})});
    CHeldFile held(target);
    run.Expect(held.Held(), "could not hold the target");
    run.Start();
    HWND question = run.Wait(IsFileInUseDialog, "the file-in-use question");
    const std::string text = ItemText(question, kInUseText);
    run.Expect(
        text.find(target) != std::string::npos && text.find("is using it") != std::string::npos,
        "question: " + text);
    run.Expect(!IsWindowEnabled(run.Progress()),
               "the progress window is enabled under the question");
    run.Shot(question, tryAgain ? "file_in_use_question" : "file_in_use_before_cancel");
    // Released before either answer. For a retry the target must be free, or the question would
    // come again. For a cancel it shows that the old file stays because the user said so, not
    // because it was still locked.
    held.Release();
    if (tryAgain) {
        Click(question, IDRETRY);
        run.AcceptSuccessBox();
        run.CloseAfterRun();
        run.ExpectExit(kExitSuccess);
        run.ExpectInstalled(dest, "a.dll", 64);
    } else {
        Click(question, IDCANCEL);
        HWND box = run.Box();
        const std::string error = MessageBoxText(box);
        // Here the fixed part is 26 characters, as "a.dll" has 5 where "absent.dll" has 10, so
        // more than 26 means that a reason is given.
        run.Expect(error.rfind("Error moving file a.dll : ", 0) == 0 && error.size() > 26,
                   "error box: " + error);
        Click(box, IDOK);
        run.WaitBoxGone(box);
        run.CloseAfterRun();
        run.ExpectExit(kExitFailure);
        std::string content;
        // The content is compared as well as the presence: a target that had been replaced would
        // also exist, but would not read "old".
        run.Expect(ReadFileBytes(target, content) && content == "old", "the old target is gone");
        run.Expect(!FileExists(target + ".kestpart"), "a partial file was left");
    }
}

void InUseTryAgain(CRun& run) { TargetInUse(run, true); }
void InUseCancel(CRun& run) { TargetInUse(run, false); }

// Many small files keep the copies going long enough to be interrupted and flood the log with
// messages. At 4096 bytes each they come to 12,288,000 bytes.
constexpr int kLongRunFiles = 3000;
constexpr std::size_t kLongRunFileSize = 4096;

std::string LongRunFile(int i) {
    char name[32];
    // Four digits give every name the same length, so searching the log for one name cannot hit
    // the beginning of another. File 7 is "f0007.bin".
    std::snprintf(name, sizeof(name), "f%04d.bin", i);
    return name;
}

void PrepareLongRun(CRun& run, const std::string& dest) {
    std::vector<std::string> files;
    for (int i = 0; i < kLongRunFiles; ++i) {
        files.push_back(LongRunFile(i));
        run.Folder().WriteSource(files.back(), kLongRunFileSize);
    }
    run.Folder().WriteScript({AbsoluteGroup("Long", dest, false, files)});
}

// Closes the window in the middle of the copies and waits for the question.
HWND AskToStopMidway(CRun& run) {
    // Waits for the start of the second file, f0001.bin, as numbering begins at 0. By then the
    // copies are surely under way and nearly all files are still to come. The capital M keeps
    // "Finished moving file" from matching.
    run.WaitForLog(
        [](const std::string& log) {
            return log.find("Moving file " + LongRunFile(1)) != std::string::npos;
        },
        "the copies under way");
    DWORD asked = GetTickCount();
    run.CloseWindow();
    HWND question = run.Box();
    std::printf("    (the question came %lu ms after the close)\n", GetTickCount() - asked);
    run.Expect(MessageBoxText(question).find("still in progress") != std::string::npos,
               "question: " + MessageBoxText(question));
    // The question is still open on return; the caller decides how it is answered.
    return question;
}

void CloseDuringRunYes(CRun& run) {
    const std::string dest = run.Folder().Inside("dest");
    PrepareLongRun(run, dest);
    run.Start();
    HWND question = AskToStopMidway(run);
    DWORD answered = GetTickCount();
    Click(question, IDYES);
    // No close follows the answer: a confirmed stop has to end the program by itself, with the
    // code for a cancelled run.
    run.ExpectExit(kExitCancelled);
    std::printf("    (the program ended %lu ms after the answer)\n", GetTickCount() - answered);
    int installed = 0;
    for (int i = 0; i < kLongRunFiles; ++i) {
        std::string content;
        // A missing file is no failure here, since a stopped run need not leave any. Those that
        // are present must be complete, and their number must stay below the total.
        if (!ReadFileBytes(dest + "\\" + LongRunFile(i), content)) continue;
        ++installed;
        run.Expect(content == ExpectedSourceContent(LongRunFile(i), kLongRunFileSize),
                   LongRunFile(i) + " is half written");
    }
    run.Expect(installed < kLongRunFiles, "the run was not stopped: every file was installed");
    std::string stamp;
    // This group shares its stamp value with close_during_run_no, which does write one. The table
    // plays this scenario first, so a stamp found here was not left by that one.
    run.Expect(!ReadStamp("Long", "LastUpdate", stamp), "a stamp was written after the stop");
    std::printf("    (stopped after %d of %d files)\n", installed, kLongRunFiles);
}

// A source of `size` zero bytes that costs no disk: a sparse file.
bool WriteSparseSource(const std::string& path, std::uint64_t size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // Moves the end of the file without writing a byte, so even a source of several gigabytes is
    // made quickly.
    const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    // CloseHandle stands first so that the handle is closed even when setting the size failed; in
    // the other order the short-circuit would skip it.
    return CloseHandle(file) && ok;
}

// Lists files and folders alike, so a leftover temporary folder shows up too. A folder that cannot
// be listed gives an empty result, just as an empty one does.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// A stop confirmed while a large file is being copied: the step bar has moved inside the file,
// the copy is cancelled at once (the file's task never ends), the old target is as it was, and
// nothing of the run is left beside it.
void StopInsideLargeFile(CRun& run) {
    const std::string dest = run.Folder().Inside("dest");
    MakeDirectories(dest);
    WriteWholeFile(dest + "\\big.bin", "old");
    // 4,294,967,296 bytes. The value is made 64 bits wide before the shift, because 4 shifted by
    // 30 does not fit into an int. The size gives the driver time to see the bar move and to
    // answer while the copy is still running.
    const std::uint64_t size = std::uint64_t{4} << 30;
    run.Expect(WriteSparseSource(run.Folder().Path() + "\\big.bin", size), "no large source");
    run.Folder().WriteScript({AbsoluteGroup("Large", dest, false, {"big.bin"})});
    run.Start();
    HWND step = GetDlgItem(run.Progress(), kStepBar);
    const auto position = [&] {
        DWORD_PTR result = 0;
        // The message carries no pointer, so it can be sent to a window of another process. If the
        // program does not answer within a second, the result stays 0, which reads as a bar that
        // has not moved.
        SendMessageTimeoutA(step, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 1000, &result);
        return static_cast<int>(result);
    };
    // With a single file in the group, a position above 0 before the close means that progress is
    // reported from within the file.
    run.Expect(WaitUntil([&] { return position() > 0; }, kRunTimeout),
               "the step bar never moved inside the file");
    run.CloseWindow();
    HWND question = run.Box();
    run.Expect(MessageBoxText(question).find("Stop it now?") != std::string::npos,
               "question: " + MessageBoxText(question));
    const int atAnswer = position();
    // Taken before the click so that the measured time covers the whole way from the answer to the
    // end of the process. Under 5 seconds is required.
    const DWORD answered = GetTickCount();
    Click(question, IDYES);
    run.ExpectExit(kExitCancelled);
    const DWORD took = GetTickCount() - answered;
    std::printf("    (the step bar stood at %d; the program ended %lu ms after the answer)\n",
                atAnswer, took);
    run.Expect(took < 5000, "the stop took " + std::to_string(took) + " ms");
    std::string content;
    run.Expect(ReadFileBytes(dest + "\\big.bin", content) && content == "old",
               "the old target is gone");
    const std::vector<std::string> left = NamesIn(dest);
    // The whole listing is compared, so a temporary copy or private folder beside the old file
    // fails the check, whatever its name.
    run.Expect(left == std::vector<std::string>{"big.bin"},
               "the destination holds " + std::to_string(left.size()) + " entries");
}

void CloseDuringRunNo(CRun& run) {
    const std::string dest = run.Folder().Inside("dest");
    PrepareLongRun(run, dest);
    run.Start();
    HWND question = AskToStopMidway(run);
    run.Shot(question, "stop_question_box");
    Click(question, IDNO);
    // The stop question matches IsMessageBox as well. Without this wait, AcceptSuccessBox could
    // pick up the question that is just closing instead of the success box.
    run.WaitBoxGone(question);
    run.AcceptSuccessBox(kRunTimeout);  // at the end of the run
    // Under a flood of messages the window appends in batches: every line still comes once,
    // in order.
    std::vector<std::string> files;
    for (int i = 0; i < kLongRunFiles; ++i) files.push_back(LongRunFile(i));
    std::vector<std::string> expected = SuccessLog("Long", dest + "\\", files);
    expected.push_back(kSuccessText);
    // Uses Expect and not ExpectEqual because the table has 6011 lines: 8 at the start, 6000 for
    // the files, 2 at the end and the success line. A mismatch would print the table and the log
    // in full.
    run.Expect(run.Log() == Joined(expected), "the log of the long run differs from its table");
    run.CloseAfterRun();
    run.ExpectExit(kExitSuccess);
    // A sample of the contents: files 0, 97, 194 and so on up to 2910. The step misses the last
    // file, 2999, which is therefore checked separately.
    for (int i = 0; i < kLongRunFiles; i += 97)
        run.ExpectInstalled(dest, LongRunFile(i), kLongRunFileSize);
    run.ExpectInstalled(dest, LongRunFile(kLongRunFiles - 1), kLongRunFileSize);
}

void SilentRun(CRun& run) {
    const std::string dest = run.Folder().Inside("dest");
    run.Folder().WriteSource("s.dll", 10);
    // The group asks for confirmation, so the run can end without a user only if the silent switch
    // suppresses that dialog.
    run.Folder().WriteScript({AbsoluteGroup("Quiet", dest, true, {"s.dll"})});
    run.Start("/SILENT");
    run.ExpectExit(kExitSuccess);  // no question, no box, and the window went by itself
    run.ExpectInstalled(dest, "s.dll", 10);
}

// The shell's folder browser from the browse button: cancelled, then accepted.
void BrowseShellFolder(CRun& run) {
    const std::string proposed = run.Folder().Inside("proposed");
    run.Folder().WriteSource("c.dat", 10);
    run.Folder().WriteScript({AbsoluteGroup("Browse", proposed, true, {"c.dat"})});
    run.Start();
    HWND dialog = run.Wait(IsDestDialog, "the destination dialog");
    Click(dialog, kBrowse);
    HWND browser = run.Wait(IsShellBrowser, "the folder browser");
    run.Shot(browser, "folder_browser");
    Click(browser, IDCANCEL);
    // The first browser must be gone before the button is clicked again, or the next Wait could
    // return the old window.
    run.WaitBoxGone(browser);
    run.ExpectEqual(ItemText(dialog, kDestPath), proposed + "\\", "path after a cancelled browse");

    Click(dialog, kBrowse);
    browser = run.Wait(IsShellBrowser, "the folder browser");
    // Select the tree's first item (the desktop, a file-system folder) and accept it.
    HWND tree = FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
    DWORD_PTR root = 0;
    // Both tree messages carry plain values, an item handle at most, so they work across
    // processes, where a pointer would mean nothing to the receiver.
    SendMessageTimeoutA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, SMTO_ABORTIFHUNG, 5000, &root);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(tree, TVM_SELECTITEM, TVGN_CARET, static_cast<LPARAM>(root),
                        SMTO_ABORTIFHUNG, 5000, &ignored);
    Click(browser, IDOK);
    run.WaitBoxGone(browser);
    const std::string picked = ItemText(dialog, kDestPath);
    // The attributes are also compared with INVALID_FILE_ATTRIBUTES because that value has all
    // bits set: for a path that does not exist, the directory bit alone would look present.
    run.Expect(picked != proposed + "\\" && EndsWith(picked, "\\") &&
                   (GetFileAttributesA(picked.c_str()) & FILE_ATTRIBUTE_DIRECTORY) &&
                   GetFileAttributesA(picked.c_str()) != INVALID_FILE_ATTRIBUTES,
               "path after an accepted browse: " + picked);
    // The picked folder is a real one outside the test's own folders, so the run is cancelled
    // before anything is installed there.
    Click(dialog, IDCANCEL);
    run.WaitForLogEnd("User cancelled installation");
    run.CloseAfterRun();
    run.ExpectExit(kExitCancelled);
}

// The old-style directory picker, opened through the probe (the program opens it only on
// systems older than the shell's browser).
void OldStyleChooser(CRun& run) {
    const std::string start = run.Folder().Inside("start");
    MakeDirectories(start);
    const std::string result = run.Folder().Inside("result.txt");
    // Cancel comes first because both passes use the same result file. If the second probe wrote
    // nothing, the "CANCEL" left by the first would not equal the expected "OK" and path.
    for (bool accept : {false, true}) {
        CProcess probe;
        std::string line =
            "\"" + run.Config().probe + "\" old \"" + result + "\" \"" + start + "\"";
        if (!probe.Start(line, run.Folder().Path())) throw CAbort("cannot start the probe");
        HWND dialog = WaitForWindow(probe.Id(), IsOldStyleDialog, nullptr, kWindowTimeout);
        if (!dialog) throw CAbort("the old-style dialog did not appear");
        for (int hidden : {1089, 1090, 1152, 1120, 1136})
            run.Expect(!IsWindowVisible(GetDlgItem(dialog, hidden)),
                       "control " + std::to_string(hidden) + " is visible");
        run.Expect(IsWindowVisible(GetDlgItem(dialog, 1121)), "the directory list is hidden");
        run.ExpectEqual(ItemText(dialog, 1152), "Junk", "hidden file name");
        if (accept) run.Shot(dialog, "old_style_chooser");
        Click(dialog, accept ? IDOK : IDCANCEL);
        DWORD code = 0;
        if (!probe.WaitForExit(kWindowTimeout, code)) throw CAbort("the probe did not end");
        std::string answer;
        ReadFileBytes(result, answer);
        run.ExpectEqual(answer, accept ? "OK " + start : std::string("CANCEL"),
                        accept ? "old-style OK" : "old-style Cancel");
        // The picker is a file dialog whose hidden name field holds "Junk". Accepting it must give
        // back the folder without creating a file of that name.
        run.Expect(!FileExists(start + "\\Junk"), "the dummy file was written");
    }
}

// OK on a path that is not fully qualified says so and keeps the dialog and the field; a full
// path then goes through.
void DialogRefusesAPathThatIsNotFull(CRun& run) {
    const std::string proposed = run.Folder().Inside("proposed");
    const std::string chosen = run.Folder().Inside("chosen");
    run.Folder().WriteSource("c.dat", 10);
    run.Folder().WriteScript({AbsoluteGroup("Refusing", proposed, true, {"c.dat"})});
    run.Start();
    HWND dialog = run.Wait(IsDestDialog, "the destination dialog");
    // Four ways of not being full: empty, relative to the current folder, rooted without a drive,
    // and a drive without a root. "C:dir" is taken relative to the current folder of drive C, so
    // its drive letter does not make it a full path.
    for (const char* typed : {"", "relative\\dir", "\\rooted", "C:dir"}) {
        SetItemText(dialog, kDestPath, typed);
        Click(dialog, IDOK);
        HWND box = run.Box();
        run.ExpectEqual(MessageBoxText(box), kNotFullPathText,
                        std::string("box for [") + typed + "]");
        if (*typed == '\0') run.Shot(box, "destination_not_full_box");
        Click(box, IDOK);
        run.WaitBoxGone(box);
        run.Expect(IsWindow(dialog) && IsWindowVisible(dialog),
                   std::string("the dialog closed on [") + typed + "]");
        // The refused text must stay exactly as typed, so that the user can correct it; the
        // backslash that an accepted path gets must not be added here.
        run.ExpectEqual(ItemText(dialog, kDestPath), typed, "the field after the box");
    }
    SetItemText(dialog, kDestPath, chosen);
    Click(dialog, IDOK);
    run.AcceptSuccessBox();
    run.CloseAfterRun();
    run.ExpectExit(kExitSuccess);
    run.ExpectInstalled(chosen, "c.dat", 10);
    run.Expect(!FileExists(proposed), "the proposed folder was made");
}

// While one run waits in its destination dialog, a second one started in the same setup folder
// (under another spelling of its path) ends at once with 1618 and touches nothing.
void SecondRunInTheFolder(CRun& run) {
    const std::string dest = run.Folder().Inside("dest");
    const std::string log = run.Folder().Inside("second.log");
    run.Folder().WriteSource("c.dat", 10);
    run.Folder().WriteScript({AbsoluteGroup("First", dest, true, {"c.dat"})});
    run.Start();
    HWND dialog = run.Wait(IsDestDialog, "the destination dialog");

    CProcess second;
    // The added "\\." and the upper-case letters give another string for the same folder. A guard
    // that compared the paths as typed would let the second run through.
    std::string spelling = run.Folder().Path() + "\\.";
    CharUpperBuffA(&spelling[0], static_cast<DWORD>(spelling.size()));
    // Starts silently and with its own destination and log, so if it were not refused it would
    // install without asking, and the checks below would see its files.
    if (!second.Start("\"" + run.Config().exe + "\" /VERYSILENT /SUPPRESSMSGBOXES /DIR=\"" + dest +
                          "\" /LOG=\"" + log + "\"",
                      spelling))
        throw CAbort("cannot start the second run");
    // Starts at 0, which is not the expected code.
    DWORD code = 0;
    run.Expect(second.WaitForExit(kWindowTimeout, code), "the second run did not end");
    run.Expect(code == kExitAnotherRun,
               "second run's exit code " + std::to_string(code) + ", expected 1618");
    run.Expect(!FileExists(log), "the second run wrote its log");
    run.Expect(FileExists(run.Folder().Path() + "\\Setup.qsx") &&
                   FileExists(run.Folder().Path() + "\\c.dat"),
               "the setup files are gone");
    run.Expect(!FileExists(dest + "\\c.dat"), "the second run installed");
    run.Expect(IsWindow(dialog) && IsWindowVisible(dialog), "the first run's dialog went away");

    // The first run has been waiting in its dialog all this time. Letting it finish shows that the
    // refused run disturbed neither its files nor its state.
    Click(dialog, IDOK);
    run.AcceptSuccessBox();
    run.CloseAfterRun();
    run.ExpectExit(kExitSuccess);
    run.ExpectInstalled(dest, "c.dat", 10);
}

// The name is what the user types to select a scenario, what --list prints, and the name of the
// setup folder, so it has to be unique and fit for a folder name.
struct CScenario {
    const char* name;
    void (*play)(CRun& run);
};

// Scenarios run in this order, whatever the order on the command line. The two that use the group
// Long share a stamp value, so the one that expects no stamp comes before the one that leaves one.
const CScenario kScenarios[] = {
    {"success_with_box", SuccessWithBox},
    {"confirm_edited_path", ConfirmEditedPath},
    {"cancel_dialog", CancelDialog},
    {"registry_error_box", RegistryError},
    {"copy_failure_box", CopyFailure},
    {"in_use_try_again", InUseTryAgain},
    {"in_use_cancel", InUseCancel},
    {"close_during_run_yes", CloseDuringRunYes},
    {"close_during_run_no", CloseDuringRunNo},
    {"stop_inside_large_file", StopInsideLargeFile},
    {"silent_run", SilentRun},
    {"browse_shell_folder", BrowseShellFolder},
    {"old_style_chooser", OldStyleChooser},
    {"dialog_refuses_path_not_full", DialogRefusesAPathThatIsNotFull},
    {"second_run_in_the_folder", SecondRunInTheFolder},
};

bool RunScenario(const CConfig& config, const CScenario& scenario) {
    std::printf("[ RUN  ] %s\n", scenario.name);
    // Flushed at once so that the scenario's name is visible even if it hangs or the driver is
    // killed.
    std::fflush(stdout);
    DWORD start = GetTickCount();
    std::vector<std::string> failures;
    try {
        // Made inside the outer try because preparing the folder may throw too. The run is
        // destroyed at the end of this block, so its failures are copied out before that.
        CRun run(config, scenario.name);
        try {
            scenario.play(run);
        } catch (const CAbort& abort) {
            // The checks that failed before the abort are kept and listed first, as they often
            // explain why the awaited window never came.
            failures = run.Failures();
            failures.push_back(abort.what());
        }
        // After an abort the list already holds at least the abort's own text and is left alone.
        // It is filled here when the scenario played to its end.
        if (failures.empty()) failures = run.Failures();
    } catch (const std::exception& error) {
        // By now the run has been unwound together with the checks it had noted, so this error is
        // the one thing reported.
        failures.push_back(error.what());
    }
    for (const std::string& failure : failures) std::printf("  FAILED: %s\n", failure.c_str());
    std::printf("[ %s ] %s (%lu ms)\n", failures.empty() ? " OK " : "FAIL", scenario.name,
                GetTickCount() - start);
    std::fflush(stdout);
    return failures.empty();
}

}  // namespace
}  // namespace kest::e2e

int main(int argc, char** argv) {
    using namespace kest::e2e;
    CConfig config;
    std::vector<std::string> wanted;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option is recognised only when a value follows it. Standing last on the line it falls
        // through to the scenario names, its setting stays empty, and the usage text is printed
        // below.
        if (arg == "--exe" && i + 1 < argc)
            config.exe = argv[++i];
        else if (arg == "--probe" && i + 1 < argc)
            config.probe = argv[++i];
        else if (arg == "--shots" && i + 1 < argc)
            config.shots = argv[++i];
        else if (arg == "--list")
            list = true;
        else
            wanted.push_back(arg);
    }
    // Handled before the required options are tested, so the names can be listed without giving
    // any paths.
    if (list) {
        for (const CScenario& s : kScenarios) std::printf("%s\n", s.name);
        return 0;
    }
    char work[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, work);
    config.work = work;
    if (config.exe.empty() || config.probe.empty() || config.shots.empty()) {
        std::fprintf(stderr, "usage: %s --exe X --probe Y --shots DIR [scenario ...]\n", argv[0]);
        return 2;
    }
    // Clears the stamps of earlier driver runs, so that a scenario expecting none does not find an
    // old one. The same call after the loop leaves the registry without test data.
    ResetTestKey();
    int failed = 0, ran = 0;
    for (const CScenario& scenario : kScenarios) {
        // Without names on the command line every scenario is selected. A name given twice still
        // runs its scenario once, since the loop goes over the table and not over the names.
        bool selected = wanted.empty();
        for (const std::string& name : wanted) selected = selected || name == scenario.name;
        if (!selected) continue;
        ++ran;
        if (!RunScenario(config, scenario)) ++failed;
    }
    ResetTestKey();
    std::printf("%d of %d scenarios passed\n", ran - failed, ran);
    // Returns 2 when no scenario ran, for example because a name was mistyped, so an empty
    // selection does not pass for success. Otherwise 0 means that all passed and 1 that at least
    // one failed.
    return ran == 0 ? 2 : (failed == 0 ? 0 : 1);
}
