#include "run/file_group_install.h"

#include "paths/dest_path_details.h"
#include "paths/registry_key.h"
#include "paths/registry_location.h"
#include "platform/platform.h"
#include "run/destination_resolution.h"
#include "run/setup_messages.h"
#include "run/status_messages.h"
#include "run/target_replacement.h"

const char* const kStampFormat = "%H:%M %d-%m-%Y";

namespace {

// Writes the time of the update under the group's REG_KEY as REG_ENTRY. A stamp that cannot be
// written does not fail the group; the log file learns why.
void WriteLastUpdateStamp(IInstallWindow& window, const CKestFilesRecord& record) {
    const std::string stamp = kest::System().FormatLocalTime(kStampFormat);
    std::string rootName, subKey;
    SplitRegistryKeyPath(record.GetRegKey(), &rootName, &subKey);
    const std::string what = "The last-update stamp " + record.GetRegKey() + "\\" +
                             record.GetRegEntry() + " could not be written: ";
    const kest::RegKey root = RootKeyFromName(rootName);
    if (root == kest::kNoKey) {
        window.Note(what + "\"" + rootName + "\" is not a registry root key.");
        return;
    }

    kest::IRegistry& registry = kest::Registry();
    CRegistryKey key(registry);
    long status = registry.CreateKey(root, subKey, key.Out());
    // REG_SZ data include the terminating zero.
    if (status == kest::kRegSuccess) {
        status = registry.SetStringValue(key.Get(), record.GetRegEntry(), stamp.c_str(),
                                         static_cast<std::uint32_t>(stamp.size() + 1));
    }
    if (status != kest::kRegSuccess)
        window.Note(what + kest::System().ErrorText(static_cast<std::uint32_t>(status)));
}

}  // namespace

int InstallFileGroup(IInstallWindow& window, CKestFilesRecord& record, CRunState& state) {
    const std::string groupText = "processing " + record.GetGroupName();
    PostTaskMessage(window, WM_SETUP_TASK_BEGIN, groupText);

    const std::string destination = ResolveDestination(window, record);
    if (destination == PATH_ERROR) return SETUP_RESULT_GROUP_FAILED;
    if (destination == CANCEL_INSTALL) return SETUP_RESULT_CANCELLED;
    state.installed.BeginGroup(destination);

    const std::string movingText = "moving files into " + destination;
    PostTaskMessage(window, WM_SETUP_TASK_BEGIN, movingText);

    for (const std::string& name : record.GetFiles()) {
        // A stop is honoured between files only, so that no file is left half done.
        if (window.StopRequested()) return SETUP_RESULT_CANCELLED;
        const std::string fileText = "moving file " + name;
        PostTaskMessage(window, WM_SETUP_TASK_BEGIN, fileText);
        const std::string target = destination + name;
        // A destination in the setup folder may name a source itself: it is in place already.
        if (state.installed.IsSameFile(name, target)) {
            state.installed.Add(target);
            PostTaskMessage(window, WM_SETUP_TASK_END, fileText);
            continue;
        }
        std::string errorText;
        const CReplaceResult replaced = ReplaceTargetFile(window, name, target, errorText);
        if (replaced == CReplaceResult::Failed) {
            const std::string text = fileText + " : " + errorText;
            ReportError(window, text, "Error " + text);
            return SETUP_RESULT_GROUP_FAILED;
        }
        if (replaced == CReplaceResult::ReplacedAtRestart) state.restartNeeded = true;
        state.installed.Add(target);
        PostTaskMessage(window, WM_SETUP_TASK_END, fileText);
    }

    if (window.StopRequested()) return SETUP_RESULT_CANCELLED;
    WriteLastUpdateStamp(window, record);

    PostTaskMessage(window, WM_SETUP_TASK_END, movingText);
    PostTaskMessage(window, WM_SETUP_TASK_END, groupText);
    return SETUP_RESULT_SUCCESS;
}
