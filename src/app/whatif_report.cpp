/*
 * Prints a plan as tab-separated lines and gives the exit code it predicts. Each item goes through
 * one Line call, which cleans the fields, joins them and ends the line, so nothing else here
 * writes a tab or a line end. GroupLines puts a group's lines after its GROUP line, so a reader
 * knows the group of a FILE or STAMP line from the last GROUP line above it.
 */
#include "app/whatif_report.h"

#include "app/exit_codes.h"
#include "run/cleanup_marker.h"
#include "run/loaded_script.h"

namespace kest {

namespace {

// A field never breaks its line or its neighbours: TAB, CR and LF become blanks.
std::string Field(const std::string& text) {
    std::string field = text;
    // One blank for each character, so the length stays: CR LF becomes two blanks.
    for (char& c : field) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    return field;
}

std::string Line(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& field : fields) {
        // Relies on a first field that is not empty, as the fixed words are; a later empty field
        // still gets its tab, so the columns keep their place.
        if (!line.empty()) line += '\t';
        line += Field(field);
    }
    return line + "\r\n";
}

// With a reason only when there is one.
std::string Line(const std::string& word, const std::string& a, const std::string& b,
                 const std::string& state, const std::string& reason) {
    return reason.empty() ? Line({word, a, b, state}) : Line({word, a, b, state, reason});
}

// A source that is not there decides the file's state before its target does.
std::string FileLine(const CPlannedFile& file) {
    const bool present = file.source == CPlannedSource::Present;
    // The "-" keeps the size column filled; a present file of 0 bytes reads 0 instead.
    return Line("FILE", file.name, present ? std::to_string(file.size) : "-", PlannedFileWord(file),
                present ? file.targetReason : file.sourceReason);
}

std::string GroupLines(const CPlannedGroup& group) {
    std::string text = Line({"GROUP", group.name});
    const std::string destination = group.destination.empty() ? "-" : group.destination;
    text += group.destinationUsable
                ? Line({"DEST", destination, "OK"})
                : Line({"DEST", destination, "BLOCKED", group.destinationReason});
    for (const CLeftover& leftover : group.leftovers) {
        text += Line({"RECOVER", leftover.folder, DescribeLeftover(leftover)});
    }
    for (const std::string& level : group.levels) text += Line({"CREATE", level});
    for (const CPlannedFile& file : group.files) text += FileLine(file);
    const CPlannedStamp& stamp = group.stamp;
    text += Line("STAMP", stamp.key, stamp.entry, stamp.writable ? "OK" : "DENIED", stamp.reason);
    return text;
}

}  // namespace

int PlanExitCode(const CRunPlan& plan) { return ExitCodeFor(plan.predicted); }

std::string FormatPlan(const CRunPlan& plan) {
    std::string text;
    // Returns early: a finished clean-up gives two lines, MARKER and RESULT, and no SCRIPT line.
    if (plan.finishesEarlierCleanUp) {
        text += Line({"MARKER", kCleanUpMarker, "FINISHED", "the clean-up of an earlier run"});
        return text + Line({"RESULT", std::to_string(PlanExitCode(plan)), plan.why});
    }
    if (!plan.markerReason.empty()) {
        text += Line({"MARKER", kCleanUpMarker, plan.markerRemoved ? "REMOVED" : "IGNORED",
                      plan.markerReason});
    }
    text += plan.scriptLoaded ? Line({"SCRIPT", kScriptFileName, "OK", plan.creator})
                              : Line({"SCRIPT", kScriptFileName, "FAILED", plan.scriptReason});
    for (const CPlannedGroup& group : plan.groups) text += GroupLines(group);
    for (const CSetupFileLeft& file : plan.setupFilesLeft) {
        text += Line({"CLEANUP", file.name, "STAYS", file.reason});
    }
    // The code printed here is the one that the JSON form gives, since both call PlanExitCode.
    text += Line({"RESULT", std::to_string(PlanExitCode(plan)), plan.why});
    return text;
}

}  // namespace kest
