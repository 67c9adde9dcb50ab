#include "script/group_rules.h"

#include "paths/dest_path_details.h"
#include "paths/path_rules.h"
#include "paths/registry_location.h"
#include "script/script_keywords.h"
#include "script/spelling_hint.h"
#include "text/mbcs_search.h"
#include "text/path_text.h"

namespace kest {

namespace {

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

// The root name that `rootName` most likely stands for.
std::string RootHint(const std::string& rootName) {
    std::string upper = rootName;
    for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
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
    if (RootKeyFromName(rootName) != kNoKey) return false;
    if (keyPath.empty()) {
        problem.text = "the key is empty";
    } else if (IsBlank(keyPath[0])) {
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

// A level that ends in a blank or a dot, which Windows drops when it creates the folder, so that
// the files may land in a folder of another name.
bool TrailingBlankLevel(const std::string& path, CGroupRuleProblem& problem) {
    const CMbcsSearch search = CMbcsSearch::Active();
    std::size_t levelStart = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (search.IsLeadByte(static_cast<unsigned char>(path[i]))) {
            ++i;
            continue;
        }
        if (path[i] != '\\') continue;
        const std::string level = path.substr(levelStart, i - levelStart);
        if (!level.empty() && level != "." && level != ".." &&
            (level.back() == ' ' || level.back() == '.')) {
            problem.warning = true;
            problem.offset = i - 1;
            problem.text = "the folder name \"" + level +
                           "\" ends in a blank or a dot, which Windows drops from a name";
            return true;
        }
        levelStart = i + 1;
    }
    return false;
}

class CGroupRules {
  public:
    explicit CGroupRules(const CKestFilesRecord& record) : m_record(record) {}

    std::vector<CGroupRuleProblem> Run() {
        const CDestPathDetails* details = m_record.GetDetails();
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
        const std::string path = details.GetSubDir();
        CGroupRuleProblem problem;
        problem.field = CGroupField::SubDir;
        if (!IsFullyQualifiedPath(path)) {
            // The run refuses it before it creates anything (and the dialog refuses it too).
            problem.text = IsBlank(path[0]) ? "the destination begins with a blank, so it is "
                                              "not a full path: KestUnpack fails the group"
                                            : "the destination \"" + path +
                                                  "\" is not a full path (C:\\... or "
                                                  "\\\\server\\share\\...): KestUnpack fails "
                                                  "the group";
            return Add(problem);
        }
        CPathProblem pathProblem;
        ResolveDirectory(path, pathProblem);
        if (pathProblem.error != 0) {
            problem.text = "the destination cannot be created: " + pathProblem.reason;
            return Add(problem);
        }
        if (TrailingBlankLevel(path, problem)) Add(problem);
    }

    void CheckRelativeDestination(const CRelativePathDetails& details) {
        CGroupRuleProblem problem;
        problem.field = CGroupField::LocRegKey;
        // The location lookup fails at once on an unknown root: the group fails.
        if (RootProblem(details.GetLocRegKey(), problem)) {
            problem.text += ": KestUnpack cannot find the location and fails the group";
            Add(problem);
        }
        CGroupRuleProblem subDir;
        subDir.field = CGroupField::SubDir;
        const CPathProblem levels = NameProblem(details.GetSubDir());
        if (levels.error != 0) {
            subDir.text = "the folder below the location cannot be created: " + levels.reason;
            Add(subDir);
        } else if (TrailingBlankLevel(details.GetSubDir(), subDir)) {
            Add(subDir);
        }
    }

    void CheckFiles() {
        const std::vector<std::string>& files = m_record.GetFiles();
        if (files.empty()) {
            CGroupRuleProblem problem;
            problem.warning = true;
            problem.field = CGroupField::Files;
            problem.text = "group \"" + m_record.GetGroupName() +
                           "\" lists no files: it only makes its folder and writes its stamp";
            Add(problem);
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            const CPathProblem name = NameProblem(files[i]);
            if (name.error == 0) continue;
            CGroupRuleProblem problem;
            problem.field = CGroupField::File;
            problem.file = i;
            problem.text = "the file \"" + files[i] + "\" cannot be installed: " + name.reason;
            Add(problem);
        }
    }

    void CheckStamp() {
        CGroupRuleProblem problem;
        problem.field = CGroupField::RegKey;
        if (RootProblem(m_record.GetRegKey(), problem)) {
            problem.text += ": KestUnpack installs the group but writes no stamp";
            return Add(problem);
        }
        std::string rootName;
        std::string subKey;
        SplitRegistryKeyPath(m_record.GetRegKey(), &rootName, &subKey);
        const std::string reason = StampKeyProblem(subKey, m_record.GetRegEntry());
        if (!reason.empty()) {
            problem.text = reason + ": KestUnpack installs the group but writes no stamp";
            return Add(problem);
        }
        if (m_record.GetRegEntry().empty()) {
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
    return end == std::string_view::npos ? text : text.substr(end + LINE_END.size());
}

std::string DroppedTextProblem(std::string_view text, bool& dropped) {
    dropped = false;
    std::string_view tail = TextAfterLastLine(text);
    while (!tail.empty() && IsBlank(tail.front())) tail.remove_prefix(1);
    if (tail.empty()) return std::string();
    constexpr std::string_view kGroupWord = "FILE_GROUP";
    if (tail.substr(0, kGroupWord.size()) == kGroupWord) {
        dropped = true;
        return "the script ends inside a group: KestUnpack ignores the text after the last CR "
               "LF, so this group is never installed";
    }
    return "the text after the last CR LF is ignored: end the last line with CR LF, or remove it";
}

}  // namespace kest
