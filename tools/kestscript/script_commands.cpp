#include "script_commands.h"

#include <memory>

#include "script/canonical_script.h"
#include "script/client_kest_script.h"

namespace {

constexpr int kAccepted = 0;
constexpr int kRejected = 1;
constexpr int kUnreadable = 2;

struct CLoadedScript {
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
};

// Loads the script; on failure reports why and gives the exit code.
bool Load(const std::string& file, CClientKestScript& script, CLoadedScript& loaded,
          std::ostream& err, int& exitCode) {
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    const bool ok = script.LoadScript(file, loaded.creator, loaded.records);
    script.SetDiagnostic(nullptr);
    if (ok) return true;
    if (diagnostic.unreadable) {
        err << "kestscript: cannot read \"" << file << "\"\n";
        exitCode = kUnreadable;
    } else if (diagnostic.tooLarge) {
        err << "kestscript: \"" << file << "\" is larger than 2 GiB, which no script can be\n";
        exitCode = kUnreadable;
    } else if (diagnostic.outOfMemory || diagnostic.line == 0) {
        err << "kestscript: not enough memory to read \"" << file << "\"\n";
        exitCode = kUnreadable;
    } else {
        err << ScriptDiagnosticText(diagnostic, file) << "\n";
        exitCode = kRejected;
    }
    return false;
}

}  // namespace

int RunCheck(const std::string& file, std::ostream& out, std::ostream& err) {
    CClientKestScript script;
    CLoadedScript loaded;
    int exitCode = kAccepted;
    if (!Load(file, script, loaded, err, exitCode)) return exitCode;
    const std::size_t groups = loaded.records->size();
    out << file << ": creator \"" << loaded.creator << "\", " << groups
        << (groups == 1 ? " file group" : " file groups") << "\n";
    return kAccepted;
}

int RunFormat(const std::string& file, std::ostream& out, std::ostream& err) {
    CClientKestScript script;
    CLoadedScript loaded;
    int exitCode = kAccepted;
    if (!Load(file, script, loaded, err, exitCode)) return exitCode;

    for (const auto& record : *loaded.records) {
        for (const std::string& name : record->GetFiles()) {
            std::string stripped = name;
            script.StripToFileName(stripped);
            if (stripped != name) {
                err << file << ": warning: group \"" << record->GetGroupName() << "\": file \""
                    << name << "\" is written as \"" << stripped << "\"\n";
            }
        }
    }
    const std::string text = WriteCanonicalScript(script, loaded.creator, *loaded.records);

    // Never hand out a script that KestUnpack would reject (a file name ending in a backslash
    // becomes an empty one).
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> reread;
    if (!script.ParseScript(text.c_str(), 0, creator, reread)) {
        err << file << ": the canonical form would not read back (its line " << diagnostic.line
            << ": "
            << (diagnostic.problem.empty() ? "expected " + diagnostic.expected : diagnostic.problem)
            << "); nothing written\n";
        return kRejected;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
        err << "kestscript: cannot write to standard output\n";
        return kUnreadable;
    }
    return kAccepted;
}
