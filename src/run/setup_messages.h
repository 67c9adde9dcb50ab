// The five status messages from the worker to the progress window, and the run's result codes.
#pragma once

#include <cstdint>

namespace kest {

constexpr unsigned KEST_WM_APP = 0x8000;                    // WM_APP
constexpr unsigned WM_SETUP_TASK_COUNT = KEST_WM_APP + 50;  // wParam: file groups + 1
constexpr unsigned WM_SETUP_FINISHED = KEST_WM_APP + 51;    // wParam: result code
constexpr unsigned WM_SETUP_TASK_BEGIN = KEST_WM_APP + 52;  // wParam: char[] line, new[]-allocated
constexpr unsigned WM_SETUP_TASK_END = KEST_WM_APP + 53;    // wParam: as above
constexpr unsigned WM_SETUP_TASK_ERROR = KEST_WM_APP + 54;  // wParam: as above

constexpr int SETUP_RESULT_SUCCESS = 0;
constexpr int SETUP_RESULT_ERROR_REPORTED = 1;
constexpr int SETUP_RESULT_GROUP_FAILED = 2;
constexpr int SETUP_RESULT_CANCELLED = 3;

}  // namespace kest
