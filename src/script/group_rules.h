// The program's rules for a file group that hold whatever machine it is installed on: what
// KestUnpack would refuse or fail at, and what it would do without a word. The install run meets
// each rule where it applies it (the destination, each file, the stamp), through the same
// functions; kestscript check applies them all before a script ships.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "script/kest_files_record.h"

namespace kest {

// The line of a group that a problem is about.
enum class CGroupField { SubDir, LocRegKey, Files, File, RegKey, RegEntry };

struct CGroupRuleProblem {
    bool warning = false;  // the group installs, but not as its author likely meant
    CGroupField field = CGroupField::SubDir;
    std::size_t file = 0;    // CGroupField::File: which of the group's files
    std::size_t offset = 0;  // the byte of the value that the problem begins at
    std::string text;
    std::string hint;  // what was probably meant ("HKEY_LOCAL_MACHINE"), or empty
};

// Every problem of `record`, in the order of its lines.
std::vector<CGroupRuleProblem> GroupRuleProblems(const CKestFilesRecord& record);

// What stands after the last CR LF of a script's text, which the reader ignores.
std::string_view TextAfterLastLine(std::string_view text);

// Why the ignored text after the last CR LF matters: a group that it begins is never installed
// (an error, `dropped` true), other text is only left out. Empty when there is none, or only
// blanks.
std::string DroppedTextProblem(std::string_view text, bool& dropped);

}  // namespace kest
