/*
 * Writes a plan, or the refusal of a check, as one JSON object through a single CJsonWriter that
 * is handed from function to function. The order of calls is the order of members, so each Begin
 * needs its End at the same depth: WriteHead opens the outermost object and WriteResult closes it,
 * with everything else written in between. Both public functions write the same top-level members,
 * with null or an empty array where there is nothing to tell.
 */
#include "app/whatif_json.h"

#include "app/json_text.h"
#include "app/whatif_report.h"
#include "kest_version.h"
#include "run/cleanup_marker.h"
#include "run/loaded_script.h"

namespace kest {

namespace {

// A string member, or null when `text` is empty.
void StringOrNull(CJsonWriter& json, const char* name, const std::string& text) {
    if (text.empty()) {
        json.Null(name);
    } else {
        json.String(name, text);
    }
}

void WriteFile(CJsonWriter& json, const CPlannedFile& file) {
    const bool present = file.source == CPlannedSource::Present;
    json.BeginObject();
    json.String("name", file.name);
    json.String("target", file.targetPath);
    // The size counts only for a source that is present; 0 would read as an empty file, so the
    // others get null.
    if (present) {
        json.Number("size", file.size);
    } else {
        json.Null("size");
    }
    json.String("state", PlannedFileWord(file));
    // Follows the same test as the size: without a usable source the target's reason is left out.
    json.String("reason", present ? file.targetReason : file.sourceReason);
    json.EndObject();
}

void WriteGroup(CJsonWriter& json, const CPlannedGroup& group) {
    json.BeginObject();
    json.String("name", group.name);
    StringOrNull(json, "destination", group.destination);
    json.String("state", group.destinationUsable ? "OK" : "BLOCKED");
    json.String("reason", group.destinationUsable ? "" : group.destinationReason);
    json.BeginArray("recover");
    for (const CLeftover& leftover : group.leftovers) {
        json.BeginObject();
        json.String("folder", leftover.folder);
        json.String("action", DescribeLeftover(leftover));
        json.EndObject();
    }
    json.EndArray();
    json.BeginArray("create");
    // Array elements have no name, hence the null pointer.
    for (const std::string& level : group.levels) json.String(nullptr, level);
    json.EndArray();
    json.BeginArray("files");
    for (const CPlannedFile& file : group.files) WriteFile(json, file);
    json.EndArray();
    const CPlannedStamp& stamp = group.stamp;
    json.BeginObject("stamp");
    json.String("key", stamp.key);
    json.String("value", stamp.entry);
    json.String("state", stamp.writable ? "OK" : "DENIED");
    json.String("reason", stamp.reason);
    json.EndObject();
    json.EndObject();
}

void WriteMarker(CJsonWriter& json, const char* state, const std::string& reason) {
    json.BeginObject("marker");
    json.String("name", kCleanUpMarker);
    json.String("state", state);
    json.String("reason", reason);
    json.EndObject();
}

// The members before the groups, which every document has.
void WriteHead(CJsonWriter& json) {
    json.BeginObject();
    json.Number("formatVersion", 1);
    json.String("program", KEST_VERSION_DISPLAY);
}

// The members after the groups, and the end of the document.
std::string WriteResult(CJsonWriter& json, int exitCode, const std::string& why) {
    json.BeginObject("result");
    // The cast expects a code that is not negative: -1 would come out as 18446744073709551615.
    json.Number("exitCode", static_cast<std::uint64_t>(exitCode));
    json.String("why", why);
    json.EndObject();
    // The second end closes the document's own object, so no member can be added after this.
    json.EndObject();
    return json.Text() + "\r\n";
}

}  // namespace

std::string FormatRefusalJson(int exitCode, const std::string& why) {
    CJsonWriter json;
    WriteHead(json);
    json.Null("marker");
    json.Null("script");
    json.BeginArray("groups");
    json.EndArray();
    json.BeginArray("cleanup");
    json.EndArray();
    return WriteResult(json, exitCode, why);
}

std::string FormatPlanJson(const CRunPlan& plan) {
    CJsonWriter json;
    WriteHead(json);
    // An earlier run's clean-up that is finished is all that the run would do, as in the text.
    if (plan.finishesEarlierCleanUp) {
        WriteMarker(json, "FINISHED", "the clean-up of an earlier run");
    } else if (!plan.markerReason.empty()) {
        // The reason is what tells that there is a marker to report; without one the member is
        // null.
        WriteMarker(json, plan.markerRemoved ? "REMOVED" : "IGNORED", plan.markerReason);
    } else {
        json.Null("marker");
    }
    if (plan.finishesEarlierCleanUp) {
        json.Null("script");
    } else {
        json.BeginObject("script");
        json.String("name", kScriptFileName);
        json.Bool("loaded", plan.scriptLoaded);
        // Creator and reason exclude each other: a loaded script has "" as its reason, a refused
        // one "" as its creator.
        json.String("creator", plan.scriptLoaded ? plan.creator : "");
        json.String("reason", plan.scriptLoaded ? "" : plan.scriptReason);
        json.EndObject();
    }
    json.BeginArray("groups");
    // Groups that the plan may hold are passed over here, which matches the text form: it returns
    // before it reaches them.
    if (!plan.finishesEarlierCleanUp) {
        for (const CPlannedGroup& group : plan.groups) WriteGroup(json, group);
    }
    json.EndArray();
    json.BeginArray("cleanup");
    if (!plan.finishesEarlierCleanUp) {
        for (const CSetupFileLeft& file : plan.setupFilesLeft) {
            json.BeginObject();
            json.String("name", file.name);
            json.String("reason", file.reason);
            json.EndObject();
        }
    }
    json.EndArray();
    return WriteResult(json, PlanExitCode(plan), plan.why);
}

}  // namespace kest
