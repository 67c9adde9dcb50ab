// The system's error numbers for the log. The run puts the system's text of an error into its
// lines and boxes, but not the number: this system service, put in place for the run, remembers
// the number of every text it hands out, so that the log can name the number where the text
// appears.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace kest {

class CSystemErrorRecorder : public ISystem {
  public:
    // Forwards every call to `inner`, the service in place before.
    explicit CSystemErrorRecorder(ISystem& inner) : m_inner(inner) {}

    std::string ErrorText(std::uint32_t code) override;

    // "System error N: text" for each text handed out since the last call that `line` holds,
    // in the order they were handed out; those are forgotten. Empty when there is none.
    std::vector<std::string> TakeErrorsIn(const std::string& line);

    std::string ModuleFileName() override { return m_inner.ModuleFileName(); }
    bool ModuleProductVersion(std::uint16_t version[4]) override {
        return m_inner.ModuleProductVersion(version);
    }
    std::string FormatLocalTime(const char* format) override {
        return m_inner.FormatLocalTime(format);
    }
    std::string LocalTimestamp() override { return m_inner.LocalTimestamp(); }
    unsigned ActiveCodePage() override { return m_inner.ActiveCodePage(); }
    bool AnsiToWide(const std::string& ansi, std::u16string& wide) override {
        return m_inner.AnsiToWide(ansi, wide);
    }
    bool WideToAnsi(const std::u16string& wide, std::string& ansi) override {
        return m_inner.WideToAnsi(wide, ansi);
    }
    void Pause(unsigned milliseconds) override { m_inner.Pause(milliseconds); }
    bool ExpandEnvironment(const std::string& text, std::string& expanded) override {
        return m_inner.ExpandEnvironment(text, expanded);
    }
    std::string TempDirectory() override { return m_inner.TempDirectory(); }
    CLockAttempt TakeNamedLock(const std::string& name) override {
        return m_inner.TakeNamedLock(name);
    }
    std::string AccountName() override { return m_inner.AccountName(); }
    std::string OperatingSystemVersion() override { return m_inner.OperatingSystemVersion(); }
    std::string CurrentDirectory() override { return m_inner.CurrentDirectory(); }
    CResult ChangeCurrentDirectory(const std::string& path) override {
        return m_inner.ChangeCurrentDirectory(path);
    }
    bool HasInteractiveDesktop() override { return m_inner.HasInteractiveDesktop(); }
    bool ReportApplicationEvent(const std::string& source, CEventType type, std::uint32_t eventId,
                                const std::string& text) override {
        return m_inner.ReportApplicationEvent(source, type, eventId, text);
    }

  private:
    ISystem& m_inner;
    std::mutex m_mutex;  // the run's worker asks for texts; the log reads them on that thread too
    std::vector<std::pair<std::uint32_t, std::string>> m_handedOut;  // number, text on one line
};

}  // namespace kest
