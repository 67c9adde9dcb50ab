/*
 * Writes a finished text to standard output or, by way of a second file and a rename, to a path. A
 * failure gives false and a reason, and the second file is then removed.
 */
#include "output_file.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "diagnostics.h"
#include "platform/platform.h"

namespace kest {

bool WriteOutput(const std::string& path, const std::string& text, std::string& reason) {
    if (path.empty() || path == "-") {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        if (std::cout) return true;
        reason = "standard output could not be written";
        return false;
    }
    // The new text goes beside the target first; the rename then replaces it whole.
    const std::string partial = path + ".kestscript-new";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing writes out what is still buffered, so the stream is tested only after it: a full
        // disk may show first here.
        out.close();
        if (!out) {
            std::remove(partial.c_str());
            reason = "it could not be written";
            return false;
        }
    }
    const CResult moved = Files().MoveReplace(partial, path);
    if (!moved) {
        reason = ErrorText(moved.Error(), CErrorTextForm::InSentence);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

}  // namespace kest
