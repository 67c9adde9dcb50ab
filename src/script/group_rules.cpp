/*
 * Checks one group record against the rules KestUnpack applies when it installs the group, and
 * explains what would go wrong. GroupRuleProblems runs a short-lived CGroupRules over the record:
 * first the destination, by its kind, then the files, then the stamp. The checks append to one
 * list, so problems come in that order, each tied to the field it concerns, with a warning flag
 * for settings that work but may surprise. Apart from the records, DroppedTextProblem looks at the
 * raw script text after the last line end, which no group is read from.
 */
#include "script/group_rules.h"

#include "paths/dest_path_details.h"
#include "paths/path_rules.h"
#include "paths/registry_location.h"
#include "script/script_keywords.h"
#include "script/spelling_hint.h"
#include "text/path_text.h"

namespace kest {

namespace {

// Serves only the spelling hint. RootKeyFromName decides whether a root is known, so a name added
// here changes what is suggested and not what is accepted; the message in RootProblem lists the
// same names and has to be kept in step.
const std::vector<std::string_view> kRootNames = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG",
                                                  "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                                  "HKEY_USERS"};

struct CAbbreviation {
    std::string_view shortName;
    std::string_view rootName;
};
constexpr CAbbreviation kAbbreviations[] = {
    {"HKCR", "HKEY_CLASSES_ROOT"},  {"HKCC", "HKEY_CURRENT_CONFIG"}, {"HKCU", "HKEY_CURRENT_USER"},
    {"HKLM", "HKEY_LOCAL_MACHINE"}, {"HKU", "HKEY_USERS"},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where a registry-relative group's folder is shown to lead, for a location the script cannot
// know.
constexpr const char* kExampleLocation = "C:\\Program Files\\App\\";

// The root name that `rootName` most likely stands for.
std::string RootHint(const std::string& rootName) {
    // Abbreviations are matched whole and without regard to case, so "hklm" gives
    // HKEY_LOCAL_MACHINE. Whatever is not in the table goes to the spelling comparison as it was
    // written.
    const std::string upper = UpperAscii(rootName);
    for (const CAbbreviation& abbreviation : kAbbreviations) {
        if (upper == abbreviation.shortName) return std::string(abbreviation.rootName);
    }
    return ClosestSpelling(rootName, kRootNames);
}

// Why the registry refuses `keyPath` as KestUnpack splits it; empty when its root is known.
bool RootProblem(const std::string& keyPath, CGroupRuleProblem& problem) {
    std::string rootName;
    std::string subKey;
    SplitRegistryKeyPath(keyPath, &rootName, &subKey);
    // The return value is true when there is a problem. On false, `problem` is left untouched, so
    // a caller can set its field beforehand and go on using it.
    if (RootKeyFromName(rootName) != kNoKey) return false;
    if (keyPath.empty()) {
        problem.text = "the key is empty";
    } else if (IsBlank(keyPath[0])) {
        // No hint is given here: the blank is what spoils the root name, and the name after it may
        // be spelled correctly.
        problem.text =
            "the key begins with a blank, so \"" + rootName + "\" is not a registry root key";
    } else {
        problem.text = "\"" + rootName +
                       "\" is not a registry root key: KestUnpack knows only HKEY_CLASSES_ROOT, "
                       "HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_USERS";
        problem.hint = RootHint(rootName);
    }
    return true;
}

class CGroupRules {
  public:
    // Keeps a reference, so the record must outlive this object; GroupRuleProblems uses it only
    // within one call.
    explicit CGroupRules(const CKestFilesRecord& record) : m_record(record) {}

    std::vector<CGroupRuleProblem> Run() {
        const CDestPathDetails* details = m_record.GetDetails();
        // Without details there is no kind to choose a check by, and the run ends here before the
        // files and the stamp are looked at.
        if (!details) return m_problems;
        if (details->Kind() == CDestKind::Absolute) {
            CheckAbsoluteDestination(static_cast<const CAbsolutePathDetails&>(*details));
        } else {
            CheckRelativeDestination(static_cast<const CRelativePathDetails&>(*details));
        }
        CheckFiles();
        CheckStamp();
        return m_problems;
    }

  private:
    void CheckAbsoluteDestination(const CAbsolutePathDetails& details) {
        // The location is empty because an absolute group's SUB_DIR is the whole destination.
        const CDestinationCheck checked = CheckDestination(std::string(), details.GetSubDir());
        if (checked.problem.error == 0) return;
        CGroupRuleProblem problem;
        problem.field = CGroupField::SubDir;
        // The run refuses it before it creates anything (and the dialog refuses it too).
        problem.text = IsFullyQualifiedPath(details.GetSubDir())
                           ? "the destination cannot be created: " + checked.problem.reason
                           : checked.problem.reason + ": KestUnpack fails the group";
        Add(problem);
    }

    void CheckRelativeDestination(const CRelativePathDetails& details) {
        CGroupRuleProblem problem;
        problem.field = CGroupField::LocRegKey;
        // The location lookup fails at once on an unknown root: the group fails.
        if (RootProblem(details.GetLocRegKey(), problem)) {
            // RootProblem gives only the reason, and each caller adds what follows from it: an
            // unknown root fails the group here, but in CheckStamp it costs only the stamp.
            problem.text += ": KestUnpack cannot find the location and fails the group";
            Add(problem);
        }
        // The folders below the location follow the same rules whatever the location is; an
        // example location shows where ".." levels lead.
        CGroupRuleProblem subDir;
        // A problem of its own, checked even when the root was refused, so that one pass can
        // report both the key and the folder.
        subDir.field = CGroupField::SubDir;
        const CDestinationCheck checked = CheckDestination(kExampleLocation, details.GetSubDir());
        if (checked.problem.error != 0) {
            subDir.text =
                "the folder below the location cannot be created: " + checked.problem.reason +
                ": KestUnpack fails the group";
            Add(subDir);
        } else if (checked.leavesLocation) {
            // Only a warning, because the folder can be created. With SUB_DIR "..\Other", for
            // example, the files would land beside the App folder of the example location and not
            // in it.
            subDir.warning = true;
            subDir.text = "SUB_DIR leaves the registry location: below a location " +
                          std::string(kExampleLocation) + " the files go to " + checked.resolved;
            Add(subDir);
        }
    }

    void CheckFiles() {
        const std::vector<std::string>& files = m_record.GetFiles();
        if (files.empty()) {
            CGroupRuleProblem problem;
            // A warning, since such a group still does something. The loop below then has nothing
            // to check.
            problem.warning = true;
            problem.field = CGroupField::Files;
            problem.text = "group \"" + m_record.GetGroupName() +
                           "\" lists no files: it only makes its folder and writes its stamp";
            Add(problem);
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            const CPathProblem name = FileNameProblem(files[i]);
            if (name.error == 0) continue;
            CGroupRuleProblem problem;
            problem.field = CGroupField::File;
            // The position in the record's list, counted from 0, tells two entries with the same
            // name apart.
            problem.file = i;
            problem.text = "the file \"" + files[i] + "\" cannot be installed: " + name.reason;
            Add(problem);
        }
    }

    // Reports one problem at most: each finding returns at once, because the later tests make
    // sense only for a key that passed the earlier ones.
    void CheckStamp() {
        CGroupRuleProblem problem;
        problem.field = CGroupField::RegKey;
        if (RootProblem(m_record.GetRegKey(), problem)) {
            problem.text += ": KestUnpack installs the group but writes no stamp";
            return Add(problem);
        }
        std::string rootName;
        std::string subKey;
        // Split again because RootProblem keeps the parts to itself. The root is known to be valid
        // by now, so only the subkey and the value name are left to test.
        SplitRegistryKeyPath(m_record.GetRegKey(), &rootName, &subKey);
        const std::string reason = StampKeyProblem(subKey, m_record.GetRegEntry());
        if (!reason.empty()) {
            problem.text = reason + ": KestUnpack installs the group but writes no stamp";
            return Add(problem);
        }
        if (m_record.GetRegEntry().empty()) {
            // `problem` was prepared for the key; no text has been set in it yet, so it can be
            // turned over to the value name.
            problem.field = CGroupField::RegEntry;
            problem.warning = true;
            problem.text = "REG_ENTRY is empty: the stamp goes into the key's default value";
            Add(problem);
        }
    }

    void Add(const CGroupRuleProblem& problem) { m_problems.push_back(problem); }

    const CKestFilesRecord& m_record;
    std::vector<CGroupRuleProblem> m_problems;
};

}  // namespace

std::vector<CGroupRuleProblem> GroupRuleProblems(const CKestFilesRecord& record) {
    return CGroupRules(record).Run();
}

std::string_view TextAfterLastLine(std::string_view text) {
    // CR and LF are never trail bytes of a double-byte character.
    const std::size_t end = text.rfind(LINE_END);
    // Without a line end the whole text is the tail; a text that ends in CR LF gives an empty one.
    // For "a", CR LF, "b" the line end is found at 1 and the tail starts at 3, with "b". The
    // result is a view into `text` and must not outlive it.
    return end == std::string_view::npos ? text : text.substr(end + LINE_END.size());
}

// `dropped` is set on every path and becomes true only when the tail begins a group. The other
// ignored text gives a message with `dropped` false, so a caller has to look at both results.
std::string DroppedTextProblem(std::string_view text, bool& dropped) {
    dropped = false;
    std::string_view tail = TextAfterLastLine(text);
    while (!tail.empty() && IsBlank(tail.front())) tail.remove_prefix(1);
    // Blanks alone after the last line end are no problem, since ignoring them loses nothing.
    if (tail.empty()) return std::string();
    constexpr std::string_view kGroupWord = "FILE_GROUP";
    // Compares only the start of the tail. If the group's first line did end in CR LF and the text
    // breaks off later, say at "[app.ico]", the general message below is returned instead. A tail
    // shorter than the word is simply unequal.
    if (tail.substr(0, kGroupWord.size()) == kGroupWord) {
        dropped = true;
        return "the script ends inside a group: KestUnpack ignores the text after the last CR "
               "LF, so this group is never installed";
    }
    return "the text after the last CR LF is ignored: end the last line with CR LF, or remove it";
}

}  // namespace kest
