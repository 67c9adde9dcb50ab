// The Application event-log entry at the end of a run, as the Windows installer writes one per
// installation: source "KestUnpack", an event id for each kind of outcome, and a text with the
// exit code, the setup folder, the script's creator and the log file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace kest {

constexpr std::uint32_t KEST_EVENT_SUCCEEDED = 1000;
constexpr std::uint32_t KEST_EVENT_RESTART_NEEDED = 1001;
constexpr std::uint32_t KEST_EVENT_CANCELLED = 1002;
constexpr std::uint32_t KEST_EVENT_FAILED = 1003;

struct CRunEvent {
    CEventType type;
    std::uint32_t id;
    std::string text;
};

// The entry for a run that ended with `exitCode`. An empty creator or log path is left out.
CRunEvent RunEventFor(int exitCode, const std::string& setupFolder, const std::string& creator,
                      const std::string& logPath);

// Writes it to the Application log; a log that cannot be written changes nothing else.
void ReportRunEvent(const CRunEvent& event);

}  // namespace kest
