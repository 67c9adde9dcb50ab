// The run's result codes, as the window and the exit code take them.
#pragma once

namespace kest {

constexpr int SETUP_RESULT_SUCCESS = 0;
constexpr int SETUP_RESULT_ERROR_REPORTED = 1;
constexpr int SETUP_RESULT_GROUP_FAILED = 2;
constexpr int SETUP_RESULT_CANCELLED = 3;

}  // namespace kest
