#include "app/setup_script_facts.h"

#include "paths/dest_path_details.h"
#include "run/destination_resolution.h"
#include "text/directory_path.h"
#include "text/path_text.h"

namespace kest {

std::vector<CKnownTarget> KnownTargets(const CLoadedScript& script, const CCommandLine& options) {
    std::vector<CKnownTarget> targets;
    if (!script.loaded || !script.records) return targets;
    const bool answered = options.dir || options.mode != CRunMode::Window;
    for (const auto& record : *script.records) {
        // Only an absolute group's folder is known without the registry, which the plan reads.
        const CDestPathDetails* details = record->GetDetails();
        if (!details || details->Kind() != CDestKind::Absolute) continue;
        const CDestinationLookup lookup = LookUpDestination(*record);
        if (!lookup.found) continue;
        if (lookup.confirm && !answered) continue;
        const std::string destination =
            lookup.confirm ? PlannedAnswer(options.dir, lookup.path) : lookup.path;
        // A destination that is not a full path fails its group before anything is written.
        if (!IsFullyQualifiedPath(destination)) continue;
        for (const std::string& name : record->GetFiles()) {
            targets.push_back({record->GetGroupName(), CDirectoryPath(destination).Join(name)});
        }
    }
    return targets;
}

}  // namespace kest
