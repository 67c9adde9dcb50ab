#include "script/canonical_script.h"

#include "script/script_keywords.h"

namespace kest {

std::string WriteCanonicalScript(CKestScript& script, const std::string& creator,
                                 const CKestFilesRecordList& records) {
    std::string text;
    text.append(KEY_CREATING_APPLICATION).append("[").append(creator).append("]").append(LINE_END);
    text.append(SEPARATOR_LINE).append(LINE_END);
    for (const auto& record : records) script.WriteFilesRecord(record.get(), text);
    return text;
}

}  // namespace kest
