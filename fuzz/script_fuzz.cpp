// libFuzzer target for the setup script reader and writer. The first byte chooses the code page
// the text is read in; the rest is the script.
//  - ParseScript must never crash, and a rejection leaves no record list and says where;
//  - an accepted script, written out, must read back and write again identically, except
//    where the writer cannot carry a value through: a LOC_REG_KEY ending in more than one
//    backslash, and a LOC_REG_KEY "ERROR\" (written as the reserved value "ERROR").
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "script/canonical_script.h"
#include "script/client_kest_script.h"
#include "text/mbcs_search.h"

using namespace kest;

namespace {

void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s\n--- text (%zu bytes):\n%s\n", what, text.size(), text.c_str());
    std::abort();
}

bool EndsInTwoBackslashes(const std::string& value, const CMbcsSearch& search) {
    if (value.size() < 2) return false;
    return search.FindLast(value, '\\') == value.size() - 1 &&
           search.FindLast(value.substr(0, value.size() - 1), '\\') == value.size() - 2;
}

// Whether the writer may lose or change something of these records.
void Limits(const CKestFilesRecordList& records, const CMbcsSearch& search, bool& rereadMayFail,
            bool& rewriteMayDiffer) {
    for (const auto& record : records) {
        if (record->GetDetails()->Kind() == CDestKind::Relative) {
            const auto* relative = static_cast<const CRelativePathDetails*>(record->GetDetails());
            const std::string key = relative->GetLocRegKey();
            if (key == "ERROR\\") rereadMayFail = true;
            if (EndsInTwoBackslashes(key, search)) rewriteMayDiffer = true;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const unsigned kCodePages[] = {1252, 932, 936, 949, 950};
    const unsigned codePage = kCodePages[data[0] % 5];
    SetScriptCodePage(codePage);
    const CMbcsSearch search(codePage);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    CClientKestScript script;
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
    if (!script.ParseScript(text.c_str(), 0, creator, records)) {
        if (records) Fail("rejected, but a record list is left", text);
        if (diagnostic.line < 1 || (diagnostic.expected.empty() && diagnostic.problem.empty()))
            Fail("rejected silently", text);
        return 0;
    }
    if (!records) Fail("accepted without a record list", text);
    if (diagnostic.line != 0) Fail("accepted with a diagnostic", text);

    const std::string written = WriteCanonicalScript(creator, *records);
    bool rereadMayFail = false;
    bool rewriteMayDiffer = false;
    Limits(*records, search, rereadMayFail, rewriteMayDiffer);

    std::string creatorAgain;
    std::unique_ptr<CKestFilesRecordList> again;
    if (!script.ParseScript(written.c_str(), 0, creatorAgain, again)) {
        if (!rereadMayFail) Fail("the written script does not read back", written);
        return 0;
    }
    if (creatorAgain != creator || again->size() != records->size()) {
        Fail("the written script reads back differently", written);
    }
    const std::string rewritten = WriteCanonicalScript(creatorAgain, *again);
    if (rewritten != written && !rewriteMayDiffer) {
        Fail("writing the script again gives other text", written);
    }
    return 0;
}
