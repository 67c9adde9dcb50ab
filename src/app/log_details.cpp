/*
 * Turns the reports of an install run into timestamped log lines and passes each report on to the
 * wrapped receiver through the base class. A report is logged before it is passed on, so its line
 * comes ahead of anything the receiver does with it. GroupEnded measures from the time that the
 * latest GroupBegun stored, so groups must not overlap. RunEnded only writes its line and passes
 * nothing on.
 */
#include "app/log_details.h"

#include <cstdio>

#include "platform/platform.h"
#include "run/setup_messages.h"

namespace kest {

namespace {

// Each phrase ends so that a duration can follow it, as in "group Main installed in 0.007 s"; a
// result that is neither success nor cancel counts as failed.
const char* GroupEndText(int result) {
    switch (result) {
        case SETUP_RESULT_SUCCESS:
            return "installed in";
        case SETUP_RESULT_CANCELLED:
            return "cancelled, its files as they were, after";
        default:
            return "failed, its files as they were, after";
    }
}

}  // namespace

std::string ElapsedText(std::chrono::steady_clock::duration elapsed) {
    const long long milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    char text[32];
    // The padding keeps the fraction at three digits: 51 ms gives 0 and 51, so "0.051 s", and
    // 12345 ms gives "12.345 s".
    std::snprintf(text, sizeof text, "%lld.%03lld s", milliseconds / 1000, milliseconds % 1000);
    return text;
}

const char* FileOutcomeText(CFileOutcome outcome) {
    switch (outcome) {
        case CFileOutcome::New:
            return "new";
        case CFileOutcome::Replaced:
            return "replaced";
        case CFileOutcome::LeftInPlace:
            return "left in place (it is the source itself)";
        case CFileOutcome::AtRestart:
            return "waits beside its target for Windows to restart";
    }
    // Reached only when no case matches; FileDone adds the result to a string, so it must not be
    // null.
    return "";
}

CDetailLogger::CDetailLogger(IInstallReports& inner, CLogFile& log)
    : CForwardingReports(inner),
      m_log(log),
      m_runStart(std::chrono::steady_clock::now()),
      m_groupStart(m_runStart) {}

void CDetailLogger::Write(const std::string& text) {
    // WriteBox marks each line of the text, but the time stands only on the first.
    m_log.WriteBox(System().LocalTimestamp() + " " + text);
}

void CDetailLogger::GroupBegun(const std::string& name) {
    m_groupStart = std::chrono::steady_clock::now();
    Write("group " + name + " begins");
    CForwardingReports::GroupBegun(name);
}

void CDetailLogger::GroupEnded(const std::string& name, int result) {
    Write("group " + name + " " + GroupEndText(result) + " " +
          ElapsedText(std::chrono::steady_clock::now() - m_groupStart));
    CForwardingReports::GroupEnded(name, result);
}

void CDetailLogger::Recovering(const std::string& folder, const std::string& action) {
    Write("recovering " + folder + ": " + action);
    CForwardingReports::Recovering(folder, action);
}

void CDetailLogger::FileDone(const CFileDetail& file) {
    Write("file " + file.name + " (" + std::to_string(file.size) + " bytes) to " + file.target +
          ": " + FileOutcomeText(file.outcome));
    CForwardingReports::FileDone(file);
}

void CDetailLogger::StampWritten(const std::string& key, const std::string& value,
                                 const std::string& data) {
    Write("stamp " + key + " " + value + " = " + data);
    CForwardingReports::StampWritten(key, value, data);
}

void CDetailLogger::RunEnded(int exitCode) {
    Write("run ended in " + ElapsedText(std::chrono::steady_clock::now() - m_runStart) +
          " with exit code " + std::to_string(exitCode));
}

}  // namespace kest
