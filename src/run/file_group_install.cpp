#include "run/file_group_install.h"

#include "paths/dest_path_details.h"
#include "paths/registry_key.h"
#include "paths/registry_location.h"
#include "platform/platform.h"
#include "run/destination_resolution.h"
#include "run/setup_messages.h"
#include "run/status_messages.h"

const char* const kStampFormat = "%H:%M %d-%m-%Y";
const char* const kPartialFileSuffix = ".kestpart";

namespace {

// Copies `source` to `target` so that the target is either the old file or the whole new one.
// A missing target has nothing to protect: the copy goes straight to it, and a failed copy removes
// what it wrote. An existing target (or one that appears meanwhile) is replaced through a
// temporary file beside it, which then replaces it in one step. On failure `errorText` holds the
// failing call's system text and an existing target is untouched.
bool ReplaceFile(const std::string& source, const std::string& target, std::string& errorText) {
    constexpr std::uint32_t kErrorFileExists = 80;      // ERROR_FILE_EXISTS
    constexpr std::uint32_t kErrorAlreadyExists = 183;  // ERROR_ALREADY_EXISTS
    kest::IFileSystem& files = kest::Files();
    if (files.CopyOver(source, target, true)) return true;
    const std::uint32_t freshError = kest::System().LastError();
    if (freshError != kErrorFileExists && freshError != kErrorAlreadyExists) {
        errorText = GetLastErrorText();
        return false;
    }
    const std::string partial = target + kPartialFileSuffix;
    bool done = files.CopyOver(source, partial, false);
    if (done) {
        // A read-only target is replaced all the same.
        files.SetNormalAttributes(target);
        done = files.MoveReplace(partial, target);
    }
    if (done) return true;
    errorText = GetLastErrorText();
    // The copy may have left a partial file; a read-only source makes it read-only too.
    files.SetNormalAttributes(partial);
    files.RemoveFile(partial);
    return false;
}

// Writes the time of the update under the group's REG_KEY as REG_ENTRY. Failures are silent.
void WriteLastUpdateStamp(const CKestFilesRecord& record) {
    const std::string stamp = kest::System().FormatLocalTime(kStampFormat);
    std::string rootName, subKey;
    SplitRegistryKeyPath(record.GetRegKey(), &rootName, &subKey);
    const kest::RegKey root = RootKeyFromName(rootName);
    if (root == kest::kNoKey) return;

    kest::IRegistry& registry = kest::Registry();
    CRegistryKey key(registry);
    if (registry.CreateKey(root, subKey, key.Out()) != kest::kRegSuccess) return;
    // REG_SZ data include the terminating zero.
    registry.SetStringValue(key.Get(), record.GetRegEntry(), stamp.c_str(),
                            static_cast<std::uint32_t>(stamp.size() + 1));
}

}  // namespace

int InstallFileGroup(IInstallWindow& window, CKestFilesRecord& record) {
    const std::string groupText = "processing " + record.GetGroupName();
    PostTaskMessage(window, WM_SETUP_TASK_BEGIN, groupText);

    const std::string destination = ResolveDestination(window, record);
    if (destination == PATH_ERROR) return SETUP_RESULT_GROUP_FAILED;
    if (destination == CANCEL_INSTALL) return SETUP_RESULT_CANCELLED;

    const std::string movingText = "moving files into " + destination;
    PostTaskMessage(window, WM_SETUP_TASK_BEGIN, movingText);

    for (const std::string& name : record.GetFiles()) {
        // A stop is honoured between files only, so that no file is left half done.
        if (window.StopRequested()) return SETUP_RESULT_CANCELLED;
        const std::string fileText = "moving file " + name;
        PostTaskMessage(window, WM_SETUP_TASK_BEGIN, fileText);
        std::string errorText;
        if (!ReplaceFile(name, destination + name, errorText)) {
            const std::string text = fileText + " : " + errorText;
            ReportError(window, text, "Error " + text);
            return SETUP_RESULT_GROUP_FAILED;
        }
        PostTaskMessage(window, WM_SETUP_TASK_END, fileText);
    }

    WriteLastUpdateStamp(record);

    PostTaskMessage(window, WM_SETUP_TASK_END, movingText);
    PostTaskMessage(window, WM_SETUP_TASK_END, groupText);
    return SETUP_RESULT_SUCCESS;
}
