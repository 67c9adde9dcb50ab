/*
 * Opens the log file, writes to it with a flush after each write, and decides whether a requested
 * log path may be used. OpenRequestedLog ties this together: a temporary log is created under the
 * first free number, a device is opened directly, and any other path is first compared with the
 * install targets and the setup folder. These comparisons rest on file identities where the files
 * or folders exist. They must come before Create, because opening with "wb" empties a file that
 * already exists.
 */
#include "app/log_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "paths/folder_identity.h"
#include "platform/platform.h"
#include "text/mbcs_search.h"
#include "text/path_text.h"

namespace kest {

namespace {

constexpr int kMaxLogNumber = 999;

// A spelling of the folder that holds the file `path` names, which the file calls open as that
// folder: "dir\." for "dir\file", "C:." for "C:file", "." for "file".
std::string FolderOfFile(const std::string& path) {
    // In a double-byte code page the second byte of a character can equal a backslash, so a plain
    // byte search could split the path inside a character.
    const CMbcsSearch search = CMbcsSearch::Active();
    std::size_t separator = search.FindLast(path, '\\');
    const std::size_t slash = search.FindLast(path, '/');
    if (separator == CMbcsSearch::npos || (slash != CMbcsSearch::npos && slash > separator))
        separator = slash;
    if (separator != CMbcsSearch::npos) return path.substr(0, separator + 1) + ".";
    // If the first byte is a lead byte, the second belongs to the same character and is no drive
    // colon.
    if (path.size() >= 2 && path[1] == ':' &&
        !search.IsLeadByte(static_cast<unsigned char>(path[0])))
        return path.substr(0, 2) + ".";
    return ".";
}

// The last part of a path: after its last backslash or slash, or after a drive's colon.
std::string LastPart(const std::string& path) {
    const std::string folder = FolderOfFile(path);
    if (folder == ".") return path;
    // Dropping only the added dot gives the length of the prefix: "dir\." has 5 characters, so
    // "dir\file" is cut at 4 and leaves "file".
    return path.substr(folder.size() - 1);
}

}  // namespace

CLogFile::~CLogFile() {
    if (m_file) std::fclose(m_file);
}

bool CLogFile::Create(const std::string& path, std::string& error) {
    return Open(path, "wb", error);
}

bool CLogFile::Append(const std::string& path, std::string& error) {
    return Open(path, "ab", error);
}

bool CLogFile::CreateInTemp(std::string& path, std::string& error) {
    ISystem& system = System();
    const std::string folder = system.TempDirectory();
    const std::string date = system.FormatLocalTime("%Y-%m-%d");
    if (folder.empty() || date.empty()) {
        error =
            "The log file could not be created: the temporary folder or today's date is not "
            "known.";
        return false;
    }
    for (int number = 1; number <= kMaxLogNumber; ++number) {
        path = NumberedLogName(folder, date, number);
        // Creating the file is itself the test for a free number, so no other run can take the
        // name between a check and the creation. A taken name moves on to the next number; any
        // other failure ends the search.
        const CResult created = Files().CreateNewFile(path);
        // The name belongs to this run now, so reopening with "wb" keeps the file just made and
        // starts it empty.
        if (created) return Open(path, "wb", error);
        if (IsNameTaken(created.Code())) continue;
        error = "The log file \"" + path +
                "\" could not be created: " + ErrorText(created.Error(), CErrorTextForm::OneLine);
        if (error.back() != '.') error += ".";
        return false;
    }
    error = "The log file could not be created: " + NumberedLogName(folder, date, 1) + " up to #" +
            std::to_string(kMaxLogNumber) + " exist already.";
    return false;
}

// A log that is already open is closed first, so if the new open fails the object holds no file
// and later writes do nothing. m_path takes the new name in either case.
bool CLogFile::Open(const std::string& path, const char* mode, std::string& error) {
    if (m_file) std::fclose(m_file);
    m_file = std::fopen(path.c_str(), mode);
    m_path = path;
    if (m_file) return true;
    // errno is saved before the strings are built, since those library calls may change it.
    const int code = errno;
    error = "The log file \"" + path + "\" could not be created";
    if (code != 0) error += std::string(": ") + std::strerror(code);
    error += ".";
    return false;
}

void CLogFile::Write(const std::string& text) {
    if (!m_file || text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fflush(m_file);
}

void CLogFile::WriteLines(const std::string& lines) { Write(lines); }

void CLogFile::WriteBox(const std::string& text) {
    // A line break at the very end starts no further line.
    std::string out;
    std::size_t start = 0;
    // The body runs at least once, so empty text still gives one "! " line. "a\r\nb\n" gives "! a"
    // and "! b": after b, start is 5, the text's size, and the loop ends.
    do {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += "! " + line + "\r\n";
        start = end + 1;
    } while (start < text.size());
    Write(out);
}

std::string NumberedLogName(const std::string& folder, const std::string& date, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return folder + "KestUnpack " + date + " #" + digits + ".log";
}

bool IsInSetupFolder(const std::string& path) {
    CFileIdentity setup;
    if (!Files().GetFileIdentity(".", setup)) return false;
    return HoldsIdentity(FolderAndAbove(FolderOfFile(path)), setup);
}

bool IsDeviceName(const std::string& path) {
    std::string rest;
    if (path.size() > 4 &&
        (path.compare(0, 4, "\\\\.\\") == 0 || path.compare(0, 4, "//./") == 0)) {
        rest = path.substr(4);
        const std::string upper = UpperAscii(rest);
        if (upper.compare(0, 5, "PIPE\\") == 0 || upper.compare(0, 5, "PIPE/") == 0) {
            // The bare prefix without a pipe name after it is not taken as a device.
            return upper.size() > 5;
        }
        return IsReservedDeviceName(rest);
    }
    return IsReservedDeviceName(LastPart(path));
}

bool NamesSameFile(const std::string& a, const std::string& b) {
    IFileSystem& files = Files();
    CFileIdentity idA;
    CFileIdentity idB;
    const bool hasA = static_cast<bool>(files.GetFileIdentity(a, idA));
    const bool hasB = static_cast<bool>(files.GetFileIdentity(b, idB));
    // If just one of the two has an identity, they do not count as the same file.
    if (hasA || hasB) return hasA && hasB && idA == idB;
    CFileIdentity folderA;
    CFileIdentity folderB;
    if (!files.GetFileIdentity(FolderOfFile(a), folderA) ||
        !files.GetFileIdentity(FolderOfFile(b), folderB) || folderA != folderB) {
        return false;
    }
    return UpperAscii(LastPart(a)) == UpperAscii(LastPart(b));
}

CLogOpening OpenRequestedLog(const CCommandLine& options,
                             const std::vector<CKnownTarget>& knownTargets, CLogFile& log,
                             std::string& error) {
    if (options.logToTemp) {
        std::string path;
        return log.CreateInTemp(path, error) ? CLogOpening::Opened : CLogOpening::Failed;
    }
    // A device is no file of the setup folder's, and nothing is installed over it.
    if (IsDeviceName(options.logFile)) {
        return log.Create(options.logFile, error) ? CLogOpening::Opened : CLogOpening::Failed;
    }
    // Targets are checked before the setup folder, so a path that is both gets the message naming
    // the group.
    for (const CKnownTarget& target : knownTargets) {
        if (!NamesSameFile(options.logFile, target.path)) continue;
        error = "The log file \"" + options.logFile + "\" is the file " + target.path +
                ", which the group \"" + target.group +
                "\" installs, so nothing was installed. Please name a file that the installation "
                "does not write.";
        return CLogOpening::IsTarget;
    }
    if (IsInSetupFolder(options.logFile)) {
        error = "The log file \"" + options.logFile +
                "\" is in the setup folder, whose files the installation copies and deletes. "
                "Please name a file in another folder.";
        return CLogOpening::InSetupFolder;
    }
    return log.Create(options.logFile, error) ? CLogOpening::Opened : CLogOpening::Failed;
}

}  // namespace kest
