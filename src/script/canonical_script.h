// A whole script in the writer's layout: the header line, a separator line, then every group as
// WriteFilesRecord lays it out. Script authors normalise their scripts with it (kestscript
// format), so it never changes what a script installs: a file name keeps its folder part
// ("res\app.ico"), which the program's group writer would drop.
#pragma once

#include <string>

#include "script/kest_script.h"

namespace kest {

std::string WriteCanonicalScript(const std::string& creator, const CKestFilesRecordList& records);

// The first difference between what two record lists install, on one line, e.g.
//   group "Data": LOC_REG_KEY "HKEY_CURRENT_USER\Kest\" would become "HKEY_CURRENT_USER\Kest"
// Empty when every group has the same name, destination, files and stamp.
std::string RecordListDifference(const CKestFilesRecordList& before,
                                 const CKestFilesRecordList& after);

}  // namespace kest
