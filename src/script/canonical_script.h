// A whole script in the writer's layout: the header line, a separator line, then every group as
// WriteFilesRecord gives it. Script authors normalise their scripts with it (kestscript format).
#pragma once

#include <string>

#include "script/kest_script.h"

namespace kest {

std::string WriteCanonicalScript(CKestScript& script, const std::string& creator,
                                 const CKestFilesRecordList& records);

}  // namespace kest
