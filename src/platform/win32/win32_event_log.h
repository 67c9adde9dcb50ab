// The Application event log through Win32, for the system service.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace kest {

bool Win32ReportApplicationEvent(const std::string& source, CEventType type, std::uint32_t eventId,
                                 const std::string& text);

}  // namespace kest
