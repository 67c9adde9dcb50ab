/*
 * Turns the setup script into a struct that holds either its creator and records or the text of a
 * refusal.
 */
#include "run/loaded_script.h"

#include "script/client_kest_script.h"
#include "script/script_diagnostic.h"

namespace kest {

const char* const kScriptFileName = "Setup.qsx";

CLoadedScript LoadSetupScript() {
    CLoadedScript script;
    CClientKestScript reader;
    CScriptDiagnostic diagnostic;
    reader.SetDiagnostic(&diagnostic);
    // A reader that reports success but hands over no records counts as refused too.
    script.loaded =
        reader.LoadScript(kScriptFileName, script.creator, script.records) && script.records;
    if (!script.loaded) {
        script.creator.clear();  // the reader's placeholder names nobody
        script.records.reset();
        script.refusal = ScriptDiagnosticText(diagnostic, kScriptFileName);
    }
    return script;
}

}  // namespace kest
