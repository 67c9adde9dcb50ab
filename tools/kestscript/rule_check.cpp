/*
 * Applies the group rules to an accepted script and prints each problem under the source line it
 * concerns. Records hold no line numbers, so PlaceGroups supplies the line for each field and
 * CScriptLines the column and length of its value. After the groups comes the text behind the last
 * line end, judged once for the whole script. The records must be loaded, since they are
 * dereferenced unchecked.
 */
#include "rule_check.h"

#include <algorithm>

#include "diagnostics.h"
#include "script/group_rules.h"
#include "script/script_keywords.h"
#include "script_places.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

int FieldLine(const CGroupPlace& place, const CGroupRuleProblem& problem) {
    switch (problem.field) {
        case CGroupField::SubDir:
            return place.subDirLine;
        case CGroupField::LocRegKey:
            return place.locRegKeyLine;
        case CGroupField::Files:
            return place.filesLine;
        case CGroupField::File:
            return place.firstFileLine + static_cast<int>(problem.file);
        case CGroupField::RegKey:
            return place.regKeyLine;
        case CGroupField::RegEntry:
            return place.regKeyLine + 1;
    }
    return place.groupLine;
}

}  // namespace

CDiagnosticCount ReportRuleProblems(const CLoadedScript& loaded, std::ostream& err,
                                    std::set<int>* errorLines, CRuleReport report) {
    const bool warnings = report == CRuleReport::ErrorsAndWarnings;
    CDiagnosticCount count;
    const std::vector<CGroupPlace> places = PlaceGroups(*loaded.records);
    const CScriptLines lines(loaded.text);
    for (std::size_t g = 0; g < places.size(); ++g) {
        // PlaceGroups adds one place per record in order, so the same index serves both lists.
        for (const CGroupRuleProblem& problem : GroupRuleProblems(*(*loaded.records)[g])) {
            if (problem.warning && !warnings) continue;
            CDiagnostic diagnostic;
            diagnostic.line = FieldLine(places[g], problem);
            // FILES has no bracketed value, so the word itself is marked. Elsewhere the offset
            // moves the start and shortens the length alike: a 10-byte value at column 13 with
            // offset 4 is marked from column 17 for 6 bytes.
            diagnostic.column =
                problem.field == CGroupField::Files
                    ? 2
                    : lines.ValueColumn(diagnostic.line) + static_cast<int>(problem.offset);
            // The value from where the problem begins; the FILES word.
            diagnostic.length =
                problem.field == CGroupField::Files
                    ? static_cast<int>(WORD_FILES.size())
                    : lines.ValueLength(diagnostic.line) - static_cast<int>(problem.offset);
            diagnostic.warning = problem.warning;
            diagnostic.text = problem.text;
            if (!problem.hint.empty()) diagnostic.note = "did you mean \"" + problem.hint + "\"?";
            err << DiagnosticWithSource(loaded.file, loaded.text, diagnostic);
            if (problem.warning) {
                ++count.warnings;
            } else {
                ++count.errors;
                if (errorLines) errorLines->insert(diagnostic.line);
            }
        }
    }
    bool dropped = false;
    const std::string tail = DroppedTextProblem(loaded.text, dropped);
    // Dropped text counts as an error and is told even under ErrorsOnly; any other tail is a
    // warning and follows the caller's choice.
    if (!tail.empty() && (dropped || warnings)) {
        CDiagnostic diagnostic;
        diagnostic.line =
            static_cast<int>(CMbcsSearch::Active().CountCrLf(loaded.text, loaded.text.size())) + 1;
        diagnostic.column = 1;
        // Only the tail's first line is marked; without a line end in it, min turns npos into the
        // whole length.
        diagnostic.length =
            static_cast<int>(std::min(TextAfterLastLine(loaded.text).find_first_of("\r\n"),
                                      TextAfterLastLine(loaded.text).size()));
        diagnostic.warning = !dropped;
        diagnostic.text = tail;
        err << DiagnosticWithSource(loaded.file, loaded.text, diagnostic);
        ++(dropped ? count.errors : count.warnings);
    }
    return count;
}

}  // namespace kest
