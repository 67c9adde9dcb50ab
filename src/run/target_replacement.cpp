#include "run/target_replacement.h"

#include "platform/platform.h"
#include "run/setup_messages.h"
#include "run/status_messages.h"

const char* const kPartialFileSuffix = ".kestpart";
const unsigned kInUseRetryPausesMs[5] = {100, 200, 300, 500, 900};

namespace {

// Removes the partial file after a failure; a read-only source makes it read-only too.
void RemovePartial(const std::string& partial) {
    kest::IFileSystem& files = kest::Files();
    files.SetNormalAttributes(partial);
    files.RemoveFile(partial);
}

CReplaceResult Fail(const std::string& partial, std::uint32_t error, std::string& errorText) {
    errorText = kest::System().ErrorText(error);
    RemovePartial(partial);
    return CReplaceResult::Failed;
}

}  // namespace

bool IsTargetInUse(std::uint32_t error, bool writableTargetExists) {
    return error == kest::kFileSharingViolation || error == kest::kFileLockViolation ||
           (error == kest::kFileAccessDenied && writableTargetExists);
}

CReplaceResult ReplaceTargetFile(IInstallWindow& window, const std::string& source,
                                 const std::string& target, std::string& errorText) {
    kest::IFileSystem& files = kest::Files();
    kest::ISystem& system = kest::System();
    // A missing target has nothing to protect: the copy goes straight to it (a copy that fails
    // part-way removes what it wrote). Only an existing target, or one that has appeared
    // meanwhile, takes the way through a partial file.
    if (files.CopyOver(source, target, true)) return CReplaceResult::Replaced;
    const std::uint32_t freshError = system.LastError();
    if (!kest::IsNameTaken(freshError)) {
        errorText = system.ErrorText(freshError);
        return CReplaceResult::Failed;
    }

    const std::string partial = target + kPartialFileSuffix;
    // A partial file left by an interrupted run may be read-only: it must not block this one.
    files.SetNormalAttributes(partial);
    if (!files.CopyOver(source, partial, false))
        return Fail(partial, system.LastError(), errorText);

    // A read-only target is replaced all the same: once its attribute is cleared, only an open
    // handle or a running image is left to deny the replacement.
    const bool targetExists = files.SetNormalAttributes(target);
    if (files.MoveReplace(partial, target)) return CReplaceResult::Replaced;
    std::uint32_t error = system.LastError();

    for (unsigned pause : kInUseRetryPausesMs) {
        if (!IsTargetInUse(error, targetExists)) return Fail(partial, error, errorText);
        system.Pause(pause);
        if (files.MoveReplace(partial, target)) return CReplaceResult::Replaced;
        error = system.LastError();
    }
    while (IsTargetInUse(error, targetExists)) {
        const std::string program = files.ProgramUsing(target);
        const CFileInUseAnswer answer = window.AskFileInUse(target, program);
        if (answer == CFileInUseAnswer::Cancel) break;
        if (answer == CFileInUseAnswer::ReplaceAtRestart) {
            if (!files.ReplaceAtRestart(partial, target))
                return Fail(partial, system.LastError(), errorText);
            const std::string text =
                "scheduling " + target + " to be replaced when Windows restarts";
            PostTaskMessage(window, WM_SETUP_TASK_BEGIN, text);
            PostTaskMessage(window, WM_SETUP_TASK_END, text);
            return CReplaceResult::ReplacedAtRestart;
        }
        if (files.MoveReplace(partial, target)) return CReplaceResult::Replaced;
        error = system.LastError();
    }
    return Fail(partial, error, errorText);
}
