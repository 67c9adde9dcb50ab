/*
 * Checks that the files a parsed script lists have usable names and are present as sources, then
 * prints a line of totals. CheckPackage runs one CPackageCheck, which walks the groups in order
 * and takes a name through a name check, a look for an earlier listing and a probe of the file.
 * Two maps under the same key carry the state: one remembers where a name was first listed, the
 * other the size of a source that was found. Run has to come before the counts and totals are
 * read. Errors hold back the totals line, warnings do not.
 */
#include "package_check.h"

#include <cctype>
#include <cstdint>
#include <map>
#include <set>

#include "code_page_text.h"
#include "diagnostics.h"
#include "folder_listing.h"
#include "platform/platform.h"
#include "script_places.h"
#include "setup_file_names.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

// The folder part of the script's path, with its separator ("" for the current folder).
std::string ScriptFolder(const std::string& file) {
    if (file == "-") return std::string();
    // The backslash is looked for by characters, as its byte can be the second half of a
    // double-byte character, while "/" cannot be. The later separator wins: "a\b/Setup.qsx" has
    // them at 1 and 3 and gives "a\b/".
    std::size_t cut = CMbcsSearch::Active().FindLast(file, '\\');
    const std::size_t slash = file.rfind('/');
    if (cut == CMbcsSearch::npos || (slash != std::string::npos && slash > cut)) cut = slash;
    return cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
}

// Two names that Windows takes for the same file: ASCII letters in either case, either
// separator.
std::string SameFileKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

struct CListedAt {
    std::size_t group;
    int line;
};

class CPackageCheck {
  public:
    CPackageCheck(const CLoadedScript& loaded, const std::set<int>& skippedLines, std::ostream& err)
        : m_loaded(loaded),
          m_skippedLines(skippedLines),
          m_lines(loaded.text),
          m_folder(ScriptFolder(loaded.file)),
          m_err(err) {}

    void Run() {
        const std::vector<CGroupPlace> places = PlaceGroups(*m_loaded.records);
        for (std::size_t g = 0; g < places.size(); ++g) {
            const CKestFilesRecord& record = *(*m_loaded.records)[g];
            int line = places[g].firstFileLine;
            for (const std::string& name : record.GetFiles()) {
                if (m_skippedLines.count(line) == 0) CheckFile(g, line, name);
                ++line;
            }
        }
    }

    int Errors() const { return m_errors; }
    int Warnings() const { return m_warnings; }
    std::size_t DistinctFiles() const { return m_sizes.size(); }
    std::uint64_t TotalSize() const {
        std::uint64_t total = 0;
        for (const auto& entry : m_sizes) total += entry.second;
        return total;
    }

  private:
    void CheckFile(std::size_t group, int line, const std::string& name) {
        const int column = m_lines.ValueColumn(line);
        const std::string quoted = "\"" + name + "\"";
        const std::string problem = SetupFileNameProblem(name);
        if (!problem.empty()) return Error(line, column, "the file " + quoted + ": " + problem);

        const std::string key = SameFileKey(name);
        const auto earlier = m_listed.find(key);
        if (earlier != m_listed.end()) {
            const CListedAt& at = earlier->second;
            const std::string before = " at line " + std::to_string(at.line);
            // Windows takes both names for one file: the run installs it over itself, and
            // another group may install the same file elsewhere on purpose.
            const std::string where =
                at.group == group
                    ? " is listed twice in group \"" + GroupName(group) + "\" (first" + before + ")"
                    : " is also listed in group \"" + GroupName(at.group) + "\"" + before;
            m_err << WarningLine(m_loaded.file, line, column, "the file " + quoted + where) << "\n";
            ++m_warnings;
        } else {
            // Only the first listing is stored, so a third one also refers back to it.
            m_listed[key] = {group, line};
        }
        // A second listing still goes on to the source: if the first one failed there, no size is
        // stored, and this line gets its own error.
        CheckSource(line, column, name, quoted, key);
    }

    void CheckSource(int line, int column, const std::string& name, const std::string& quoted,
                     const std::string& key) {
        if (m_sizes.count(key) != 0) return;
        // The file system knows the name in its own encoding, not in the script's code page.
        std::string systemName;
        if (!CodePageToUtf8(name, ScriptCodePage(), systemName)) {
            return Error(line, column,
                         "the file " + quoted + ": the name is not text of code page " +
                             std::to_string(ScriptCodePage()) +
                             " (give the script's code page with --codepage)");
        }
        CSourceFileInfo info;
        CSystemError error;
        if (!ProbeSourceFile(m_folder, systemName, info, error)) {
            // A missing folder within the name gives the path error, which counts as a missing
            // file as well.
            const bool missing = error.code == kFileNotFound || error.code == kFilePathNotFound;
            return Error(line, column,
                         "the file " + quoted +
                             (missing ? " is not in the setup folder: " : " cannot be read: ") +
                             ErrorText(error, CErrorTextForm::InSentence));
        }
        if (info.isDirectory) return Error(line, column, quoted + " is a folder, not a file");
        // Stored last, so a file that failed adds nothing to the totals. "A.DLL" and "a.dll" share
        // one entry: a source of 300 bytes listed under both counts as 1 file and 300 bytes.
        m_sizes[key] = info.size;
    }

    // Returns void, so that the checks can report and leave in one return statement.
    void Error(int line, int column, const std::string& text) {
        m_err << ErrorLine(m_loaded.file, line, column, text) << "\n";
        ++m_errors;
    }

    std::string GroupName(std::size_t group) const {
        return (*m_loaded.records)[group]->GetGroupName();
    }

    // The script, the set of skipped lines and the stream are held by reference and must outlive
    // the check.
    const CLoadedScript& m_loaded;
    const std::set<int>& m_skippedLines;
    CScriptLines m_lines;
    std::string m_folder;
    std::ostream& m_err;
    int m_errors = 0;
    int m_warnings = 0;
    std::map<std::string, CListedAt> m_listed;
    std::map<std::string, std::uint64_t> m_sizes;  // each present source once
};

}  // namespace

int CheckPackage(const CLoadedScript& loaded, const std::set<int>& skippedLines, std::ostream& out,
                 std::ostream& err, CDiagnosticCount& count) {
    CPackageCheck check(loaded, skippedLines, err);
    check.Run();
    // Added to, not set, so findings that the caller has already counted stay in. This comes
    // before the early return, so the errors of a rejected package are counted too.
    count.errors += check.Errors();
    count.warnings += check.Warnings();
    if (check.Errors() != 0) return kExitRejected;
    const std::size_t groups = loaded.records->size();
    const std::size_t files = check.DistinctFiles();
    out << DisplayName(loaded.file) << ": creator \"" << loaded.creator << "\", " << groups
        << (groups == 1 ? " file group, " : " file groups, ") << files
        << (files == 1 ? " file, " : " files, ") << check.TotalSize() << " bytes\n";
    return kExitAccepted;
}

}  // namespace kest
