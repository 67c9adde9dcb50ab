#include "new_script.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "code_page_text.h"
#include "diagnostics.h"
#include "folder_listing.h"
#include "loaded_script.h"
#include "output_file.h"
#include "paths/registry_location.h"
#include "script/canonical_script.h"
#include "script/group_rules.h"
#include "script/script_keywords.h"
#include "setup_file_names.h"
#include "text/mbcs_search.h"
#include "text/path_text.h"

namespace kest {

namespace {

// Files a setup folder holds that are no part of a group: the script and the program.
bool IsLeftOut(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "setup.qsx" || lower == "kestunpack.exe";
}

// The folder part of a path as written, without its trailing separators ("." for none).
std::string FolderText(const std::string& path, std::string* baseName) {
    std::size_t cut = CMbcsSearch::Active().FindLast(path, '\\');
    const std::size_t slash = path.rfind('/');
    if (cut == CMbcsSearch::npos || (slash != std::string::npos && slash > cut)) cut = slash;
    if (baseName) *baseName = cut == std::string::npos ? path : path.substr(cut + 1);
    std::string folder = cut == std::string::npos ? std::string(".") : path.substr(0, cut);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder.empty() ? std::string(".") : folder;
}

// The name of the script being written, when it lies in the listed folder (as written): an
// earlier version of it is no file of the group.
std::string OwnScriptName(const CKestScriptArgs& args) {
    const std::string target = args.output.empty() ? args.appendTo : args.output;
    if (target.empty() || target == "-") return std::string();
    std::string baseName;
    std::string listed = args.file;
    while (listed.size() > 1 && (listed.back() == '/' || listed.back() == '\\')) listed.pop_back();
    return FolderText(target, &baseName) == listed ? CommandLineTextToUtf8(baseName)
                                                   : std::string();
}

// Why `value` cannot stand between a value line's brackets, or empty.
std::string ValueProblem(const std::string& value) {
    const CMbcsSearch search = CMbcsSearch::Active();
    if (search.Find(value, 0, '[') != CMbcsSearch::npos ||
        search.Find(value, 0, ']') != CMbcsSearch::npos) {
        return "holds \"[\" or \"]\", which no value in the script can";
    }
    if (value.find_first_of("\r\n") != std::string::npos) return "holds a line break";
    if (value == SCAN_FAILURE_MARK) return "is \"ERROR\", which the reader takes for a failure";
    return std::string();
}

std::string KeyProblem(const std::string& key) {
    std::string root;
    std::string subKey;
    SplitRegistryKeyPath(key, &root, &subKey);
    if (RootKeyFromName(root) == kNoKey) {
        return "does not begin with HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER, "
               "HKEY_LOCAL_MACHINE or HKEY_USERS and a backslash";
    }
    return ValueProblem(key);
}

// The option values as the script holds them: from the command line's encoding into the
// script's code page. False (told to `err`) for a character that the code page lacks.
bool IntoScriptCodePage(CKestScriptArgs& args, std::ostream& err) {
    CNewGroupOptions& group = args.group;
    const struct {
        const char* option;
        std::string* value;
    } values[] = {
        {"--creator", &args.creator},         {"--group", &group.name},
        {"--dest", &group.destination},       {"--location", &group.locationKey},
        {"--location", &group.locationEntry}, {"--sub-dir", &group.subDir},
        {"--stamp", &group.stampKey},         {"--stamp", &group.stampEntry},
    };
    const unsigned codePage = ScriptCodePage();
    bool ok = true;
    for (const auto& value : values) {
        std::string converted;
        std::string missing;
        if (Utf8ToCodePage(CommandLineTextToUtf8(*value.value), codePage, converted, missing)) {
            *value.value = converted;
            continue;
        }
        err << "kestscript: " << value.option << " \"" << *value.value << "\": "
            << (missing.empty()
                    ? std::string("not text of the command line's encoding")
                    : "code page " + std::to_string(codePage) + " has no \"" + missing + "\"")
            << "\n";
        ok = false;
    }
    return ok;
}

// The program's own rules for the group (script/group_rules.h): what check would refuse, new
// does not write.
bool CheckGroupRules(const CKestFilesRecord& record, std::ostream& err) {
    bool ok = true;
    for (const CGroupRuleProblem& problem : GroupRuleProblems(record)) {
        if (problem.warning || problem.field == CGroupField::File) continue;
        err << "kestscript: " << problem.text << "\n";
        ok = false;
    }
    return ok;
}

// One line per option that the script cannot hold; true when there is none.
bool CheckGroupOptions(const CKestScriptArgs& args, std::ostream& err) {
    const CNewGroupOptions& group = args.group;
    std::vector<std::string> problems;
    auto check = [&problems](const char* option, const std::string& problem) {
        if (!problem.empty()) problems.push_back(std::string(option) + " " + problem);
    };
    check("--creator", ValueProblem(args.creator));
    check("--group", ValueProblem(group.name));
    if (group.absolute) {
        check("--dest", IsFullyQualifiedPath(group.destination)
                            ? ValueProblem(group.destination)
                            : "must be a full path: C:\\folder or \\\\server\\share\\folder");
    } else {
        check("--location", KeyProblem(group.locationKey));
        check("--location", ValueProblem(group.locationEntry));
        check("--sub-dir", ValueProblem(group.subDir));
    }
    check("--stamp", KeyProblem(group.stampKey));
    check("--stamp", ValueProblem(group.stampEntry));
    for (const std::string& problem : problems) err << "kestscript: " << problem << "\n";
    return problems.empty();
}

// The folder's files in the order of their names, each converted into the script's code page;
// false (told to `err`) when the folder cannot be listed or a name cannot be a setup file.
// `ownScript` (UTF-8) is left out too.
bool ListGroupFiles(const std::string& folder, const std::string& ownScript,
                    std::vector<std::string>& files, std::ostream& err, int& exitCode) {
    std::vector<CFolderEntry> entries;
    std::string reason;
    if (!ListFolder(folder, entries, reason)) {
        err << "kestscript: cannot list the folder \"" << folder << "\": " << reason << "\n";
        exitCode = kExitUnreadable;
        return false;
    }
    std::sort(entries.begin(), entries.end(),
              [](const CFolderEntry& a, const CFolderEntry& b) { return a.name < b.name; });
    const unsigned codePage = ScriptCodePage();
    bool ok = true;
    for (const CFolderEntry& entry : entries) {
        if (entry.isDirectory) {
            err << "kestscript: warning: the folder \"" << entry.name
                << "\" is left out: a group lists the files of the setup folder itself\n";
            continue;
        }
        if (IsLeftOut(entry.name) || entry.name == ownScript) continue;
        std::string name;
        std::string missing;
        std::string problem;
        if (!Utf8ToCodePage(entry.name, codePage, name, missing)) {
            problem = missing.empty()
                          ? "the name is not UTF-8, so it cannot be converted"
                          : "code page " + std::to_string(codePage) + " has no \"" + missing +
                                "\" (rename the file, or write the script for another code page "
                                "with --codepage)";
        } else {
            problem = SetupFileNameProblem(name);
        }
        if (!problem.empty()) {
            err << "kestscript: error: the file \"" << entry.name
                << "\" cannot be listed: " << problem << "\n";
            ok = false;
            continue;
        }
        files.push_back(name);
    }
    if (!ok) exitCode = kExitRejected;
    return ok;
}

std::unique_ptr<CKestFilesRecord> MakeRecord(const CNewGroupOptions& group,
                                             std::vector<std::string> files) {
    auto record = std::make_unique<CKestFilesRecord>(group.name);
    std::unique_ptr<CDestPathDetails> details;
    if (group.absolute) {
        details = std::make_unique<CAbsolutePathDetails>(group.confirm, "");
        details->SetSubDir(group.destination);
    } else {
        details =
            std::make_unique<CRelativePathDetails>(group.locationKey, group.locationEntry, "");
        details->SetSubDir(group.subDir);
    }
    record->AttachDetails(std::move(details));
    record->GetFiles() = std::move(files);
    record->SetRegKey(group.stampKey);
    record->SetRegEntry(group.stampEntry);
    return record;
}

// The script that the group is appended to, up to its last line end (text after it, which the
// reader ignores, would otherwise run into the new group's first line).
bool ReadAppendTarget(const std::string& file, CClientKestScript& script, std::string& text,
                      std::size_t& groups, std::ostream& err, int& exitCode) {
    CLoadedScript loaded;
    if (!LoadScriptInput(file, script, loaded, err, exitCode)) return false;
    const std::size_t end = loaded.text.rfind(LINE_END);
    text = loaded.text.substr(0, end + LINE_END.size());
    if (text.size() != loaded.text.size()) {
        err << WarningLine(file, 0, 0, "the text after its last line end is dropped") << "\n";
    }
    groups = loaded.records->size();
    return true;
}

}  // namespace

int RunNew(const CKestScriptArgs& commandLine, std::ostream& out, std::ostream& err) {
    CKestScriptArgs args = commandLine;
    if (!IntoScriptCodePage(args, err) || !CheckGroupOptions(args, err)) return kExitUnreadable;
    int exitCode = kExitAccepted;
    std::vector<std::string> files;
    if (!ListGroupFiles(args.file, OwnScriptName(args), files, err, exitCode)) return exitCode;
    if (files.empty()) {
        err << "kestscript: warning: the folder \"" << args.file
            << "\" has no files: the group lists none\n";
    }
    const std::size_t fileCount = files.size();

    CClientKestScript script;
    CKestFilesRecordList records;
    records.push_back(MakeRecord(args.group, std::move(files)));
    if (!CheckGroupRules(*records.front(), err)) return kExitUnreadable;
    std::string text;
    std::size_t groupsBefore = 0;
    if (args.appendTo.empty()) {
        text = WriteCanonicalScript(args.creator, records);
    } else {
        if (!ReadAppendTarget(args.appendTo, script, text, groupsBefore, err, exitCode)) {
            return exitCode;
        }
        script.WriteFilesRecord(records.front().get(), text);
    }

    // Only what reads back, group for group, is written; a new script is also in the form that
    // format gives.
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> reread;
    const bool readsBack = script.LoadScriptText(text, creator, reread) &&
                           reread->size() == groupsBefore + 1 &&
                           reread->back()->GetFiles() == records.front()->GetFiles();
    if (!readsBack || (args.appendTo.empty() && WriteCanonicalScript(creator, *reread) != text)) {
        err << "kestscript: the script would not read back as written; nothing written\n";
        return kExitRejected;
    }

    const std::string target = args.output.empty() ? args.appendTo : args.output;
    std::string reason;
    if (!WriteOutput(target, text, reason)) {
        err << "kestscript: cannot write \"" << DisplayName(target) << "\": " << reason << "\n";
        return kExitUnreadable;
    }
    if (!target.empty() && target != "-") {
        out << target << ": group \"" << args.group.name << "\" with " << fileCount
            << (fileCount == 1 ? " file" : " files") << " written\n";
    }
    return kExitAccepted;
}

}  // namespace kest
