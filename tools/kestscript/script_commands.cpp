#include "script_commands.h"

#include <memory>

#include "diagnostics.h"
#include "loaded_script.h"
#include "package_check.h"
#include "script/canonical_script.h"
#include "script/script_keywords.h"
#include "script_places.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

// The line (1-based) where two texts first differ.
int FirstDifferentLine(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return static_cast<int>(CMbcsSearch::Active().CountCrLf(a, at)) + 1;
}

// format names each file name that loses its folder part.
void WarnAboutStrippedNames(const CLoadedScript& loaded, CClientKestScript& script,
                            std::ostream& err) {
    const std::vector<CGroupPlace> places = PlaceGroups(*loaded.records);
    const CScriptLines lines(loaded.text);
    for (std::size_t g = 0; g < places.size(); ++g) {
        const CKestFilesRecord& record = *(*loaded.records)[g];
        int line = places[g].firstFileLine;
        for (const std::string& name : record.GetFiles()) {
            std::string stripped = name;
            script.StripToFileName(stripped);
            if (stripped != name) {
                err << WarningLine(loaded.file, line, lines.FileNameColumn(line),
                                   "group \"" + record.GetGroupName() + "\": file \"" + name +
                                       "\" is written as \"" + stripped + "\"")
                    << "\n";
            }
            ++line;
        }
    }
}

}  // namespace

int RunCheck(const CKestScriptArgs& args, std::ostream& out, std::ostream& err) {
    CClientKestScript script;
    CLoadedScript loaded;
    int exitCode = kExitAccepted;
    if (!LoadScriptInput(args.file, script, loaded, err, exitCode)) return exitCode;
    if (args.checkFiles) return CheckPackage(loaded, out, err);
    const std::size_t groups = loaded.records->size();
    out << DisplayName(args.file) << ": creator \"" << loaded.creator << "\", " << groups
        << (groups == 1 ? " file group" : " file groups") << "\n";
    return kExitAccepted;
}

int RunFormat(const CKestScriptArgs& args, std::ostream& out, std::ostream& err) {
    CClientKestScript script;
    CLoadedScript loaded;
    int exitCode = kExitAccepted;
    if (!LoadScriptInput(args.file, script, loaded, err, exitCode)) return exitCode;

    WarnAboutStrippedNames(loaded, script, err);
    const std::string text = WriteCanonicalScript(script, loaded.creator, *loaded.records);

    // Never hand out a script that KestUnpack would reject (a file name ending in a backslash
    // becomes an empty one).
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> reread;
    if (!script.ParseScript(text.c_str(), 0, creator, reread)) {
        err << ErrorLine(args.file, 0, 0,
                         "the canonical form would not read back (its line " +
                             std::to_string(diagnostic.line) + ": " +
                             ScriptDiagnosticCause(diagnostic) + "); nothing written")
            << "\n";
        return kExitRejected;
    }
    if (args.formatCheck) {
        if (text == loaded.text) return kExitAccepted;
        err << ErrorLine(args.file, FirstDifferentLine(loaded.text, text), 1,
                         "not in canonical form; \"kestscript format\" writes it so")
            << "\n";
        return kExitRejected;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
        err << "kestscript: cannot write to standard output\n";
        return kExitUnreadable;
    }
    return kExitAccepted;
}

}  // namespace kest
