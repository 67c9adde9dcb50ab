#include "app/setup_script_facts.h"

#include <memory>

#include "paths/dest_path_details.h"
#include "run/install_run.h"
#include "script/client_kest_script.h"
#include "text/directory_path.h"
#include "text/path_text.h"

namespace kest {

CSetupScriptFacts ReadSetupScriptFacts(const CCommandLine& options) {
    CSetupScriptFacts facts;
    CClientKestScript script;
    std::unique_ptr<CKestFilesRecordList> records;
    facts.loaded = script.LoadScript(kScriptFileName, facts.creator, records) && records;
    if (!facts.loaded) {
        facts.creator.clear();  // the reader's placeholder names nobody
        return facts;
    }
    const bool answered = options.dir || options.mode != CRunMode::Window;
    for (const auto& record : *records) {
        CDestPathDetails* details = record->GetDetails();
        if (!details || details->Kind() != CDestKind::Absolute) continue;
        if (details->ConfirmPath() && !answered) continue;
        const std::string destination =
            details->ConfirmPath() && options.dir ? *options.dir : details->GetPath();
        // A destination that is not a full path fails its group before anything is written.
        if (destination == PATH_ERROR || !IsFullyQualifiedPath(destination)) continue;
        for (const std::string& name : record->GetFiles()) {
            facts.knownTargets.push_back(
                {record->GetGroupName(), CDirectoryPath(destination).Join(name)});
        }
    }
    return facts;
}

}  // namespace kest
