#include "script_commands.h"

#include <memory>
#include <set>

#include "diagnostics.h"
#include "dropped_text.h"
#include "loaded_script.h"
#include "output_file.h"
#include "package_check.h"
#include "rule_check.h"
#include "script/canonical_script.h"
#include "script/script_keywords.h"
#include "script_repair.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

// The line (1-based) where two texts first differ.
int FirstDifferentLine(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return static_cast<int>(CMbcsSearch::Active().CountCrLf(a, at)) + 1;
}

// The canonical form of an accepted script, when it reads back as the same records: a form
// that would install anything else is refused with the reason.
bool CanonicalForm(const CLoadedScript& loaded, std::string& text, std::ostream& err) {
    text = WriteCanonicalScript(loaded.creator, *loaded.records);
    CClientKestScript script;
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> reread;
    std::string why;
    if (!script.LoadScriptText(text, creator, reread)) {
        why = "would not read back (its line " + std::to_string(diagnostic.line) + ": " +
              ScriptDiagnosticCause(diagnostic) + ")";
    } else if (creator != loaded.creator) {
        why = "would change CREATING_APPLICATION";
    } else {
        const std::string difference = RecordListDifference(*loaded.records, *reread);
        if (!difference.empty()) why = "would change what the script installs: " + difference;
    }
    if (why.empty()) return true;
    err << ErrorLine(loaded.file, 0, 0, "the canonical form " + why + "; nothing written") << "\n";
    return false;
}

// format --fix: the repairs that have one right form, then the reader.
bool LoadRepaired(const CKestScriptArgs& args, CClientKestScript& script, CLoadedScript& loaded,
                  std::ostream& err, int& exitCode) {
    std::string text;
    std::string reason;
    if (!ReadScriptInput(args.file, text, reason)) {
        err << "kestscript: cannot read \"" << DisplayName(args.file) << "\": " << reason << "\n";
        exitCode = kExitUnreadable;
        return false;
    }
    // A script that reads as it is needs no repair (and a lone LF inside a value is its own).
    loaded.file = args.file;
    loaded.text = text;
    if (script.LoadScriptText(loaded.text, loaded.creator, loaded.records)) return true;

    std::vector<std::string> repairs;
    std::string repaired;
    if (!RepairScriptText(text, ScriptCodePage(), repaired, repairs, reason)) {
        err << ErrorLine(args.file, 0, 0, "cannot repair: " + reason) << "\n";
        exitCode = kExitRejected;
        return false;
    }
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    loaded.text = repaired;
    bool ok = script.LoadScriptText(loaded.text, loaded.creator, loaded.records);
    // A last line without its CR LF: the script reads once it has one (else what follows the
    // last line end is text the reader ignores, and stays so).
    if (!ok && !loaded.text.empty() && !EndsWithCrLf(loaded.text)) {
        CScriptDiagnostic ended;
        script.SetDiagnostic(&ended);
        if (script.LoadScriptText(loaded.text + "\r\n", loaded.creator, loaded.records)) {
            loaded.text += "\r\n";
            repairs.push_back("the CR LF missing after the last line added");
            ok = true;
        }
    }
    script.SetDiagnostic(nullptr);
    for (const std::string& repair : repairs) {
        err << DisplayName(args.file) << ": repaired: " << repair << "\n";
    }
    if (ok) return true;
    // What is left needs a person: said against the repaired text, which --fix did not write.
    CDiagnostic rejection;
    rejection.line = diagnostic.line;
    rejection.column = diagnostic.column;
    rejection.text = ScriptDiagnosticCause(diagnostic) + " (after the repairs; nothing written)";
    err << DiagnosticWithSource(args.file, loaded.text, rejection);
    exitCode = kExitRejected;
    return false;
}

}  // namespace

int RunCheck(const CKestScriptArgs& args, std::ostream& out, std::ostream& err) {
    CClientKestScript script;
    CLoadedScript loaded;
    int exitCode = kExitAccepted;
    CDiagnosticCount count;
    // The reader's first error ends the reading; everything after it is told in one run.
    if (!LoadScriptInput(args.file, script, loaded, err, exitCode)) {
        if (exitCode == kExitRejected) err << CountLine(args.file, {1, 0}) << "\n";
        return exitCode;
    }
    std::set<int> errorLines;
    count = ReportRuleProblems(loaded, err, &errorLines);
    int result = count.errors != 0 ? kExitRejected : kExitAccepted;
    if (args.checkFiles) {
        const int packageExit = CheckPackage(loaded, errorLines, out, err, count);
        if (result == kExitAccepted) result = packageExit;
    } else if (result == kExitAccepted) {
        const std::size_t groups = loaded.records->size();
        out << DisplayName(args.file) << ": creator \"" << loaded.creator << "\", " << groups
            << (groups == 1 ? " file group" : " file groups") << "\n";
    }
    const std::string counted = CountLine(args.file, count);
    if (!counted.empty()) err << counted << "\n";
    return result;
}

int RunFormat(const CKestScriptArgs& args, std::ostream& out, std::ostream& err) {
    CClientKestScript script;
    CLoadedScript loaded;
    int exitCode = kExitAccepted;
    const bool loadedOk = args.formatFix
                              ? LoadRepaired(args, script, loaded, err, exitCode)
                              : LoadScriptInput(args.file, script, loaded, err, exitCode);
    if (!loadedOk) return exitCode;

    // A formatter never writes what check refuses.
    if (ReportRuleProblems(loaded, err, nullptr, CRuleReport::ErrorsOnly).errors != 0) {
        err << ErrorLine(args.file, 0, 0,
                         "check refuses this script, so it has no canonical form; nothing written")
            << "\n";
        return kExitRejected;
    }
    std::string text;
    if (!CanonicalForm(loaded, text, err)) return kExitRejected;
    for (const CDiagnostic& warning : DroppedTextWarnings(loaded.text, text)) {
        err << DiagnosticWithSource(args.file, loaded.text, warning);
    }
    if (args.formatCheck) {
        if (text == loaded.text) return kExitAccepted;
        err << ErrorLine(args.file, FirstDifferentLine(loaded.text, text), 1,
                         "not in canonical form; \"kestscript format\" writes it so")
            << "\n";
        return kExitRejected;
    }
    // --fix writes the script in place (standard output for "-"); format alone, to standard
    // output.
    const std::string target = args.formatFix ? args.file : std::string("-");
    if (target == "-") {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (out) return kExitAccepted;
        err << "kestscript: cannot write to standard output\n";
        return kExitUnreadable;
    }
    std::string reason;
    if (!WriteOutput(target, text, reason)) {
        err << "kestscript: cannot write \"" << DisplayName(target) << "\": " << reason << "\n";
        return kExitUnreadable;
    }
    out << target << ": written in canonical form\n";
    return kExitAccepted;
}

}  // namespace kest
