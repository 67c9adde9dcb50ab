// /LOG's detail lines, written beside the window's own lines, which stay as they are. Each is
// marked as a box's text is ("! ") and starts with the local time to the millisecond, so that it
// reads apart from the window's lines and a search can pick it out:
//   ! 2026-12-18T06:45:12.345 group Main begins
//   ! 2026-12-18T06:45:12.346 recovering C:\Prog\~kst00c0ffee\: <what is done with it>
//   ! 2026-12-18T06:45:12.351 file a.dll (3 bytes) to C:\Prog\a.dll: new
//   ! 2026-12-18T06:45:12.352 stamp HKEY_CURRENT_USER\Software\Kest LastUpdate = 06:45 18-12-2026
//   ! 2026-12-18T06:45:12.352 group Main installed in 0.007 s
//   ! 2026-12-18T06:45:12.360 run ended in 0.051 s with exit code 0
#pragma once

#include <chrono>
#include <string>

#include "app/log_file.h"
#include "app/switch_decorators.h"

namespace kest {

class CDetailLogger : public CForwardingReports {
  public:
    // The run's time counts from here.
    CDetailLogger(IInstallReports& inner, CLogFile& log);

    void GroupBegun(const std::string& name) override;
    void GroupEnded(const std::string& name, int result) override;
    void Recovering(const std::string& folder, const std::string& action) override;
    void FileDone(const CFileDetail& file) override;
    void StampWritten(const std::string& key, const std::string& value,
                      const std::string& data) override;

    // The run's own line, once it has ended with `exitCode`.
    void RunEnded(int exitCode);

  private:
    void Write(const std::string& text);

    CLogFile& m_log;
    std::chrono::steady_clock::time_point m_runStart;
    std::chrono::steady_clock::time_point m_groupStart;
};

// The elapsed time as the detail lines give it: seconds to the millisecond, "0.051 s".
std::string ElapsedText(std::chrono::steady_clock::duration elapsed);

// What the detail line says became of a file: "new", "replaced", ...
const char* FileOutcomeText(CFileOutcome outcome);

}  // namespace kest
