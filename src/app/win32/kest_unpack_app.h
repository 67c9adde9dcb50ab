// The application: runs the program's entry logic with the Win32 user interface.
#pragma once

#include <windows.h>

namespace kest {

class CKestUnpackApp {
  public:
    // Returns the process exit code.
    int Run();
};

}  // namespace kest
