// The application: prepares the process for its windows and runs the program's entry logic.
#pragma once

#include <windows.h>

class CKestUnpackApp {
  public:
    // Returns the process exit code.
    int Run();
};
