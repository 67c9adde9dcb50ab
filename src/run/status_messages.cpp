#include "run/status_messages.h"

#include "platform/platform.h"
#include "run/setup_messages.h"

std::string FormatTaskLine(unsigned message, const std::string& text) {
    std::string line;
    if (message == WM_SETUP_TASK_END) {
        line = "Finished " + text;
    } else if (message == WM_SETUP_TASK_ERROR) {
        line = "Error " + text;
    } else {
        line = text;
        if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') line[0] = line[0] - 'a' + 'A';
    }
    line += "\r\n";
    return line;
}

void PostTaskMessage(IInstallWindow& window, unsigned message, std::string text) {
    const std::string line = FormatTaskLine(message, text);
    if (message == WM_SETUP_TASK_END)
        window.TaskEnded(line);
    else if (message == WM_SETUP_TASK_ERROR)
        window.TaskFailed(line);
    else
        window.TaskBegun(line);
}

void ReportError(IInstallWindow& window, std::string taskText, std::string messageText) {
    PostTaskMessage(window, WM_SETUP_TASK_ERROR, std::move(taskText));
    window.Finished(SETUP_RESULT_ERROR_REPORTED, false);
    if (!messageText.empty()) window.ShowErrorBox(messageText);
}

std::string GetLastErrorText() {
    kest::ISystem& system = kest::System();
    return system.ErrorText(system.LastError());
}
