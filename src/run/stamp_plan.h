// Where a group's stamp goes and whether it can be written, decided once for the plan and the
// run: only registry keys opened with the access a write would need, nothing is created.
#pragma once

#include <string>

#include "platform/platform.h"

namespace kest {

struct CPlannedStamp {
    std::string key;    // the group's REG_KEY
    std::string entry;  // its REG_ENTRY
    bool writable = false;
    std::string reason;  // what would be created, or why the stamp cannot be written
};

// Where a group's stamp goes, decided once for the plan and the run: the key to open or create,
// or why none can be written.
struct CStampTarget {
    enum class CProblem { None, UnknownRoot, BadKeyOrEntry } problem = CProblem::None;
    std::string rootName;
    RegKey root = kNoKey;
    std::string subKey;
    std::string reason;  // with BadKeyOrEntry: what is wrong with the key or entry
};
CStampTarget StampTargetOf(const std::string& keyPath, const std::string& entry);
// The plan of the group's stamp: whether its key can be written, created or not at all.
CPlannedStamp PlanStamp(const std::string& keyPath, const std::string& entry);

}  // namespace kest
