// The /LOG file: every line of the progress log, in order, and the text of every message box,
// each of its lines prefixed with "! ". Each write is flushed at once, so that the file tells
// how far the run came even if the process is killed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/setup_script_facts.h"

namespace kest {

class CLogFile {
  public:
    CLogFile() = default;
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Creates (or empties) the file. False with `error` saying why.
    bool Create(const std::string& path, std::string& error);
    // Creates a new file "KestUnpack YYYY-MM-DD #NNN.log" in the temporary folder, with the
    // first number (001 to 999) that no file of the day has. The name is taken exclusively, so
    // that two runs never share a file. `path` receives it. False with `error` saying why.
    bool CreateInTemp(std::string& path, std::string& error);
    // Opens the file to add lines at its end (creating it when it does not exist), so that what
    // another process writes to it is kept. False with `error` saying why.
    bool Append(const std::string& path, std::string& error);
    bool IsOpen() const { return m_file != nullptr; }
    // The name it was opened with.
    const std::string& Path() const { return m_path; }

    // One or more log lines, each already ending in CR LF, written as they are.
    void WriteLines(const std::string& lines);
    // A box's text: each of its lines (split at LF, a CR before it dropped) as "! " + line.
    void WriteBox(const std::string& text);

  private:
    void Write(const std::string& text);
    bool Open(const std::string& path, const char* mode, std::string& error);
    std::FILE* m_file = nullptr;
    std::string m_path;
};

// The name of the `number`-th log file of the day `date` (YYYY-MM-DD) in `folder`, which ends in
// a backslash: "<folder>KestUnpack 2026-12-15 #001.log".
std::string NumberedLogName(const std::string& folder, const std::string& date, int number);

// True when `path` names a file in the setup folder (the current directory) or in a folder below
// it. Folders are compared by identity, so that no spelling of the path (case, short names,
// "..\setup", another drive letter for the same folder) slips through. False when the folder
// of `path` does not exist.
bool IsInSetupFolder(const std::string& path);

// True when `path` names a device, which takes the log as a sink, rather than a file: a device
// name (IsReservedDeviceName: NUL, CON, "NUL.log", "con:", ...) as the last part of the path, or
// such a name or a pipe in the device namespace ("\\.\NUL", "\\.\pipe\name").
bool IsDeviceName(const std::string& path);

// True when `a` and `b` name the same file: the identity of both when both exist; when neither
// does, the same folder (by identity) and the same name regardless of case.
bool NamesSameFile(const std::string& a, const std::string& b);

enum class CLogOpening {
    Opened,
    InSetupFolder,  // a name in the setup folder: refused, nothing written
    IsTarget,       // a file the run would install over: refused, nothing written
    Failed,         // the file could not be created
};

// Opens the log file that the command line asks for (/LOG=file, or /LOG for a new file in the
// temporary folder). A named file must be neither in the setup folder nor one of
// `knownTargets`; a device is taken as it is. Anything but Opened comes with `error` saying why.
CLogOpening OpenRequestedLog(const CCommandLine& options,
                             const std::vector<CKnownTarget>& knownTargets, CLogFile& log,
                             std::string& error);

}  // namespace kest
