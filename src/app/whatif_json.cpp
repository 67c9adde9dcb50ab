#include "app/whatif_json.h"

#include <vector>

#include "app/json_text.h"
#include "app/whatif_report.h"
#include "kest_version.h"
#include "run/cleanup_marker.h"
#include "run/loaded_script.h"

namespace kest {

namespace {

std::string Object(const std::vector<std::string>& members) {
    std::string json = "{";
    for (const std::string& member : members) {
        if (json.size() > 1) json += ", ";
        json += member;
    }
    return json + "}";
}

std::string Array(const std::vector<std::string>& values) {
    std::string json = "[";
    for (const std::string& value : values) {
        if (json.size() > 1) json += ", ";
        json += value;
    }
    return json + "]";
}

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string StringMember(const char* name, const std::string& text) {
    return JsonMember(name, JsonString(text));
}

std::string FileObject(const CPlannedFile& file) {
    const bool present = file.source == CPlannedSource::Present;
    return Object({StringMember("name", file.name), StringMember("target", file.targetPath),
                   JsonMember("size", present ? std::to_string(file.size) : "null"),
                   StringMember("state", PlannedFileWord(file)),
                   StringMember("reason", present ? file.targetReason : file.sourceReason)});
}

std::string GroupObject(const CPlannedGroup& group) {
    std::vector<std::string> recover;
    for (const CLeftover& leftover : group.leftovers) {
        recover.push_back(Object({StringMember("folder", leftover.folder),
                                  StringMember("action", DescribeLeftover(leftover))}));
    }
    std::vector<std::string> create;
    for (const std::string& level : group.levels) create.push_back(JsonString(level));
    std::vector<std::string> files;
    for (const CPlannedFile& file : group.files) files.push_back(FileObject(file));
    const CPlannedStamp& stamp = group.stamp;
    return Object({
        StringMember("name", group.name),
        JsonMember("destination",
                   group.destination.empty() ? "null" : JsonString(group.destination)),
        StringMember("state", group.destinationUsable ? "OK" : "BLOCKED"),
        StringMember("reason", group.destinationUsable ? "" : group.destinationReason),
        JsonMember("recover", Array(recover)),
        JsonMember("create", Array(create)),
        JsonMember("files", Array(files)),
        JsonMember("stamp",
                   Object({StringMember("key", stamp.key), StringMember("value", stamp.entry),
                           StringMember("state", stamp.writable ? "OK" : "DENIED"),
                           StringMember("reason", stamp.reason)})),
    });
}

std::string MarkerValue(const CRunPlan& plan) {
    if (plan.finishesEarlierCleanUp) {
        return Object({StringMember("name", kCleanUpMarker), StringMember("state", "FINISHED"),
                       StringMember("reason", "the clean-up of an earlier run")});
    }
    if (plan.markerReason.empty()) return "null";
    return Object({StringMember("name", kCleanUpMarker),
                   StringMember("state", plan.markerRemoved ? "REMOVED" : "IGNORED"),
                   StringMember("reason", plan.markerReason)});
}

std::string ScriptValue(const CRunPlan& plan) {
    if (plan.finishesEarlierCleanUp) return "null";
    return Object({StringMember("name", kScriptFileName),
                   JsonMember("loaded", Bool(plan.scriptLoaded)),
                   StringMember("creator", plan.scriptLoaded ? plan.creator : ""),
                   StringMember("reason", plan.scriptLoaded ? "" : plan.scriptReason)});
}

}  // namespace

std::string FormatRefusalJson(int exitCode, const std::string& why) {
    return Object({
               JsonMember("formatVersion", "1"),
               StringMember("program", KEST_VERSION_DISPLAY),
               JsonMember("marker", "null"),
               JsonMember("script", "null"),
               JsonMember("groups", "[]"),
               JsonMember("cleanup", "[]"),
               JsonMember("result", Object({JsonMember("exitCode", std::to_string(exitCode)),
                                            StringMember("why", why)})),
           }) +
           "\r\n";
}

std::string FormatPlanJson(const CRunPlan& plan) {
    std::vector<std::string> groups;
    std::vector<std::string> cleanup;
    // An earlier run's clean-up that is finished is all that the run would do, as in the text.
    if (!plan.finishesEarlierCleanUp) {
        for (const CPlannedGroup& group : plan.groups) groups.push_back(GroupObject(group));
        for (const CSetupFileLeft& file : plan.setupFilesLeft) {
            cleanup.push_back(
                Object({StringMember("name", file.name), StringMember("reason", file.reason)}));
        }
    }
    return Object({
               JsonMember("formatVersion", "1"),
               StringMember("program", KEST_VERSION_DISPLAY),
               JsonMember("marker", MarkerValue(plan)),
               JsonMember("script", ScriptValue(plan)),
               JsonMember("groups", Array(groups)),
               JsonMember("cleanup", Array(cleanup)),
               JsonMember("result",
                          Object({JsonMember("exitCode", std::to_string(PlanExitCode(plan))),
                                  StringMember("why", plan.why)})),
           }) +
           "\r\n";
}

}  // namespace kest
