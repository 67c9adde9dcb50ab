// Where each group and each file line of an accepted script stands. An accepted script has
// exactly the lines of its format, in order, so the places follow from its records: a group
// takes 17 lines plus one per file (18 with a registry location, whose block has one line more).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/kest_files_record.h"

namespace kest {

struct CGroupPlace {
    int groupLine = 0;      // the FILE_GROUP line
    int subDirLine = 0;     // SUB_DIR
    int locRegKeyLine = 0;  // LOC_REG_KEY (a registry location), else CLIENT_CONFIRM_PATH
    int filesLine = 0;      // the FILES word
    int firstFileLine = 0;  // the line of the first file (the FILES block's "}" when none)
    int regKeyLine = 0;     // REG_KEY; REG_ENTRY is the line after it
};

// One place per record, in order.
std::vector<CGroupPlace> PlaceGroups(const CKestFilesRecordList& records);

// The lines of a script's text, to point into them.
class CScriptLines {
  public:
    explicit CScriptLines(std::string_view text);
    // The column (1-based) of the first character of the value on a value or file line.
    int ValueColumn(int line) const;
    // The bytes of that value (0 for an empty one, or a line without one).
    int ValueLength(int line) const;

  private:
    std::string_view m_text;
    std::vector<std::size_t> m_starts;  // where each line begins
};

}  // namespace kest
