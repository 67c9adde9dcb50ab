/*
 * Finds what earlier runs left in one folder, then recovers each leftover or, with whatIf, only
 * predicts the result. The text and the success flag are gathered over the whole pass, and the
 * text goes out once at the end, the same to the log and the console. options.recover must hold a
 * value before the call.
 */
#include "app/recover_run.h"

#include <vector>

#include "app/exit_codes.h"
#include "platform/platform.h"
#include "transaction/leftovers.h"
#include "transaction/pending_renames.h"
#include "text/directory_path.h"

namespace kest {

int RunRecover(const CCommandLine& options, CLogFile& log, IAppShell& shell) {
    const std::string destination = CDirectoryPath(*options.recover).Text();
    std::string text;
    bool allDone = true;
    CPathInfo info;
    CResult queried = Files().QueryPath(destination, info);
    // The query can succeed for a plain file too, so that case is turned into a failure here to
    // share the error path below.
    if (queried && !info.isDirectory) {
        queried = CResult::Failure(kFileNotADirectory, "GetFileAttributesEx");
    }
    if (!queried) {
        text = "The folder " + destination +
               " cannot be recovered: " + ErrorText(queried.Error(), CErrorTextForm::OneLine) +
               "\r\n";
        allDone = false;
    } else {
        const std::vector<CLeftover> leftovers = FindLeftovers(destination);
        if (leftovers.empty()) text = "Nothing to recover in " + destination + "\r\n";
        CPendingRenames pending;
        for (const CLeftover& leftover : leftovers) {
            text += (options.whatIf ? "RECOVER " : "Recovering ") + leftover.folder + ": " +
                    DescribeLeftover(leftover) + "\r\n";
            if (options.whatIf) {
                std::string problem;
                if (!PredictRecoveryDone(destination, leftover, problem)) {
                    allDone = false;
                    text += problem + "\r\n";
                }
                continue;
            }
            std::vector<std::string> problems;
            // A failure clears the flag but does not stop the loop, so the remaining leftovers are
            // still tried, and one failure is enough for the failing exit code.
            if (!RecoverLeftover(destination, leftover, pending, problems)) allDone = false;
            for (const std::string& problem : problems) text += problem + "\r\n";
        }
    }
    if (log.IsOpen()) log.WriteLines(text);
    shell.PrintToConsole(text);
    return allDone ? KEST_EXIT_SUCCESS : KEST_EXIT_FAILURE;
}

}  // namespace kest
