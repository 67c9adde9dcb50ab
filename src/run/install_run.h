// The whole install run: banner, script, every file group in order, removal of the setup files,
// final result. It runs on the worker thread and reaches its window only through CInstallWindow.
#pragma once

#include <string>

#include "run/install_window.h"

// The setup script, relative to the current directory.
extern const char* const kScriptFileName;  // "Setup.qsx"
extern const char* const kParseErrorMessage;

// True when the script was loaded, whatever then happened to the groups.
bool RunInstall(const CInstallWindow& window);

// The worker thread's entry: `param` is the CInstallWindow. Returns 1 when the script was
// loaded, else 0. Never lets an exception out.
unsigned InstallThreadProc(void* param);

// The running executable's file name without directory and extension ("Finisher").
std::string GetExecutableBaseName();
// The caption of the program's boxes: its base name, or "KestUnpack" when that cannot be had.
std::string ProgramCaption();

// The running executable's product version, "1.0.0.1"; empty when it has no version resource.
std::string GetModuleVersionString();
