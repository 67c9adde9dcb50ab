#include "run/status_messages.h"

#include <cstring>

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
    char* buffer = new char[line.size() + 1];
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    // The window owns the buffer once the post has gone out; a failed post leaves it with us.
    if (!window.Post(message, reinterpret_cast<std::uintptr_t>(buffer))) delete[] buffer;
}

void ReportError(IInstallWindow& window, std::string taskText, std::string messageText) {
    PostTaskMessage(window, WM_SETUP_TASK_ERROR, std::move(taskText));
    window.Post(WM_SETUP_FINISHED, SETUP_RESULT_ERROR_REPORTED);
    if (!messageText.empty()) window.ShowErrorBox(messageText);
}

std::string GetLastErrorText() {
    kest::ISystem& system = kest::System();
    return system.ErrorText(system.LastError());
}
