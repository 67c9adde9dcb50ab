// The program's process exit codes, as deployment tools read them.
#pragma once

namespace kest {

constexpr int KEST_EXIT_SUCCESS = 0;
constexpr int KEST_EXIT_CANCELLED = 1602;
constexpr int KEST_EXIT_FAILURE = 1603;
constexpr int KEST_EXIT_ANOTHER_RUN = 1618;  // another run holds this setup folder
constexpr int KEST_EXIT_BAD_COMMAND_LINE = 1639;
constexpr int KEST_EXIT_RESTART_NEEDED = 3010;  // installed; a file waits for the next restart

}  // namespace kest
