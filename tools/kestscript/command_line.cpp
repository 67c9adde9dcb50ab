/*
 * Turns the argument list into a filled CKestScriptArgs or a message for the user, and holds the
 * usage and help texts. ParseKestScriptArgs walks the arguments once through CArgReader: what
 * looks like an option goes to ReadOption, which stores its values and notes in CSeenOptions that
 * it was given, and the rest is collected as command and file. Options may stand before the
 * command, so whether they fit it is judged only at the end, by CheckOptions.
 */
#include "command_line.h"

#include <cstddef>

#include "text/mbcs_search.h"

// A macro and not a constant, because the compiler can then join it with the literals that follow
// in KESTSCRIPT_HELP; a const char* could not be joined that way.
#define KESTSCRIPT_SYNOPSIS                                                               \
    "Usage: kestscript check [--files] [--codepage N] FILE\n"                             \
    "       kestscript format [--check | --fix] [--codepage N] FILE\n"                    \
    "       kestscript new FOLDER --group NAME --stamp KEY VALUE\n"                       \
    "                  (--dest DIR [--confirm] | --location KEY VALUE [--sub-dir DIR])\n" \
    "                  [--creator NAME] [--append SCRIPT] [-o FILE] [--codepage N]\n"     \
    "       kestscript --help | --version\n"

namespace kest {

const char* const KESTSCRIPT_USAGE = KESTSCRIPT_SYNOPSIS;

const char* const KESTSCRIPT_HELP = KESTSCRIPT_SYNOPSIS
    "\n"
    "Writes, checks and normalises KestUnpack setup scripts (Setup.qsx). FILE \"-\" is\n"
    "standard input; \"--\" ends the options. docs/SCRIPT-FORMAT.md describes the format.\n"
    "\n"
    "  check    Reads FILE exactly as KestUnpack does, then applies KestUnpack's rules\n"
    "           for each group that hold on any machine (a full destination path, known\n"
    "           registry root keys, names Windows can create, no group cut off at the\n"
    "           end): what check accepts, KestUnpack reads and installs the same way.\n"
    "           When it is accepted, prints the creating application and the number of\n"
    "           file groups; when not, where and why, with the line and a caret, e.g.\n"
    "             Setup.qsx:14:2: error: expected \"FILES\", found \"FIELS\"\n"
    "           --files also checks the package: every listed file is present and\n"
    "           readable in the script's folder (its name converted from the script's\n"
    "           code page), none is listed twice, every name is one Windows can have;\n"
    "           prints the total size, or one line per problem.\n"
    "  format   Reads FILE and, when it is accepted, writes its canonical form to\n"
    "           standard output: the CREATING_APPLICATION line, a separator line of 70\n"
    "           \"/\", then every file group as KestUnpack's writer lays it out, one TAB\n"
    "           per level, every line ending in CR LF, file names as written (folder\n"
    "           parts kept). A SUB_DIR gains its trailing backslash. Where the canonical\n"
    "           form would install anything else (a LOC_REG_KEY ending in a backslash),\n"
    "           format refuses and says why.\n"
    "           --check writes nothing and fails when FILE is not in canonical form.\n"
    "           --fix (-i) first repairs what has one right form (LF or CR line ends,\n"
    "           a byte-order mark, UTF-16 or UTF-8 text, blanks where TABs go), then\n"
    "           writes the canonical form back to FILE.\n"
    "  new      Writes a script with one file group listing the files of FOLDER (its\n"
    "           files, not its sub-folders; Setup.qsx and KestUnpack.exe left out), to\n"
    "           -o FILE or standard output. With --append SCRIPT the group is added at\n"
    "           the end of that script, which is rewritten in place unless -o is given.\n"
    "\n"
    "Options of new:\n"
    "  --group NAME          the group's name, shown by KestUnpack\n"
    "  --dest DIR            the files go to DIR, a full path (C:\\... or \\\\server\\share\\...)\n"
    "  --confirm             with --dest: the user confirms or changes DIR first\n"
    "  --location KEY VALUE  the files go below the folder of the file whose path the\n"
    "                        registry value VALUE of KEY holds (KEY: HKEY_...\\sub key)\n"
    "  --sub-dir DIR         with --location: the folder below that location\n"
    "  --stamp KEY VALUE     the registry value that receives the time of the update\n"
    "  --creator NAME        the script's CREATING_APPLICATION (default: kestscript)\n"
    "\n"
    "Options:\n"
    "  --codepage N   Read and write text of ANSI code page N: 932, 936, 949 or 950\n"
    "                 (double-byte), or 874, 1250 to 1258, 65001 (single-byte); new\n"
    "                 converts file names and values into it, check --files converts\n"
    "                 names back. It must be the code page of the machines that run\n"
    "                 KestUnpack. Default: the system's code page (1252 outside Windows).\n"
    "  --help         Show this text.\n"
    "  --version      Show the version and the commit it was built from.\n"
    "\n"
    "Diagnostics read FILE:LINE:COLUMN: error: TEXT (or warning:). Exit codes: 0 accepted,\n"
    "1 rejected (or not canonical, or a package problem), 2 a file cannot be read or\n"
    "written, or the arguments are wrong.\n";

#undef KESTSCRIPT_SYNOPSIS

bool IsSupportedCodePage(unsigned codePage) {
    if (IsDoubleByteCodePage(codePage)) return true;
    return codePage == 874 || (codePage >= 1250 && codePage <= 1258) || codePage == 65001;
}

namespace {

// Takes plain decimal digits only: no sign, blank or hex prefix. Five digits at most keep the
// value at or below 99999, so the sum cannot overflow, and 65001 still fits. codePage is written
// only on success; whether the number is a supported page is left to the caller.
bool ParseCodePage(const std::string& text, unsigned& codePage) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    codePage = value;
    return true;
}

// A lone "-" is too short to be an option and an empty argument is positional too. "--" does pass
// this test, so the caller must look for it before ReadOption, which would call it unknown.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// Walks the arguments; options take their values from the arguments after them.
class CArgReader {
  public:
    // Keeps a reference, not a copy: the vector must outlive the reader and the strings that Next
    // returns.
    explicit CArgReader(const std::vector<std::string>& args) : m_args(args) {}
    bool Done() const { return m_next == m_args.size(); }
    // Has no bounds check: before the call, Done must be false or Values must have counted the
    // arguments left.
    const std::string& Next() { return m_args[m_next++]; }
    // The value(s) of `option`; false, with the error, when they are missing.
    bool Values(const std::string& option, std::string* first, std::string* second,
                std::string& error) {
        // A null second means the option takes one value. Values are taken as they stand, even
        // when they begin with "-": after --group, "--stamp" is the group's name, not an option.
        const std::size_t needed = second ? 2 : 1;
        // m_next never passes the end, so the unsigned subtraction cannot wrap. On failure nothing
        // has been consumed.
        if (m_args.size() - m_next < needed) {
            error = option + (second ? " needs two values" : " needs a value");
            return false;
        }
        *first = Next();
        if (second) *second = Next();
        return true;
    }

  private:
    const std::vector<std::string>& m_args;
    std::size_t m_next = 0;
};

// Which command an option belongs to, for the message when it is given to another.
struct COptionUse {
    const char* option;
    EKestScriptCommand command;
};
// CheckOptions refuses an option only when it finds it here under another command. --codepage is
// absent because check, format and new all take it; a new option for a single command needs a row
// here, or the others would accept it too.
constexpr COptionUse kCommandOptions[] = {
    {"--files", EKestScriptCommand::Check}, {"--check", EKestScriptCommand::Format},
    {"--fix", EKestScriptCommand::Format},  {"-i", EKestScriptCommand::Format},
    {"--group", EKestScriptCommand::New},   {"--dest", EKestScriptCommand::New},
    {"--confirm", EKestScriptCommand::New}, {"--location", EKestScriptCommand::New},
    {"--sub-dir", EKestScriptCommand::New}, {"--stamp", EKestScriptCommand::New},
    {"--creator", EKestScriptCommand::New}, {"--append", EKestScriptCommand::New},
    {"-o", EKestScriptCommand::New},
};

// Holds what CKestScriptArgs alone cannot tell: an empty value and an option not given look the
// same there, and absolute is true by default even without --dest. names keeps the spelling used,
// for the messages.
struct CSeenOptions {
    std::vector<std::string> names;
    bool dest = false;
    bool location = false;
    bool group = false;
    bool stamp = false;
};

// Reads one option and its values. False with the error for an unknown option or a bad value.
bool ReadOption(const std::string& arg, CArgReader& reader, CKestScriptArgs& parsed,
                CSeenOptions& seen, std::string& error) {
    CNewGroupOptions& group = parsed.group;
    seen.names.push_back(arg);
    if (arg == "--codepage") {
        std::string value;
        if (!reader.Values(arg, &value, nullptr, error)) return false;
        // The order matters: IsSupportedCodePage reads the number that ParseCodePage has just
        // stored.
        if (!ParseCodePage(value, parsed.codePage) || !IsSupportedCodePage(parsed.codePage)) {
            error = "unsupported code page \"" + value + "\"";
            return false;
        }
        return true;
    }
    // Assignments, not comparisons: each of these lines sets its flag and returns the true just
    // stored, which tells the caller to go on.
    if (arg == "--files") return parsed.checkFiles = true;
    if (arg == "--check") return parsed.formatCheck = true;
    if (arg == "--fix" || arg == "-i") return parsed.formatFix = true;
    if (arg == "--confirm") return group.confirm = true;
    // The result of Values serves twice, as the mark that the option was given and as the return
    // value. A repeated option overwrites the earlier value, so the last one counts.
    if (arg == "--group") return seen.group = reader.Values(arg, &group.name, nullptr, error);
    if (arg == "--dest") return seen.dest = reader.Values(arg, &group.destination, nullptr, error);
    if (arg == "--sub-dir") return reader.Values(arg, &group.subDir, nullptr, error);
    if (arg == "--creator") return reader.Values(arg, &parsed.creator, nullptr, error);
    if (arg == "--append") return reader.Values(arg, &parsed.appendTo, nullptr, error);
    if (arg == "-o") return reader.Values(arg, &parsed.output, nullptr, error);
    if (arg == "--location") {
        // absolute starts as true, so this is what turns the group into a registry location.
        group.absolute = false;
        return seen.location = reader.Values(arg, &group.locationKey, &group.locationEntry, error);
    }
    if (arg == "--stamp") {
        return seen.stamp = reader.Values(arg, &group.stampKey, &group.stampEntry, error);
    }
    error = "unknown option \"" + arg + "\"";
    return false;
}

// The options given must belong to the command, and new needs its group.
bool CheckOptions(const CKestScriptArgs& parsed, const CSeenOptions& seen, std::string& error) {
    // For "check --fix a.qsx" the name "--fix" matches the Format row while the command is Check,
    // so the message names --fix.
    for (const std::string& name : seen.names) {
        for (const COptionUse& use : kCommandOptions) {
            if (name == use.option && use.command != parsed.command) {
                error = name + " does not belong to this command";
                return false;
            }
        }
    }
    if (parsed.formatCheck && parsed.formatFix) {
        error = "--check and --fix do not go together";
        return false;
    }
    if (parsed.command != EKestScriptCommand::New) return true;
    // Only the first failure is reported. seen.dest == seen.location holds when neither or both
    // were given, so one comparison asks for exactly one of them.
    if (!seen.group) {
        error = "new needs --group NAME";
    } else if (seen.dest == seen.location) {
        error = "new needs either --dest DIR or --location KEY VALUE";
    } else if (!seen.stamp) {
        error = "new needs --stamp KEY VALUE";
    } else if (seen.dest && !parsed.group.subDir.empty()) {
        error = "--sub-dir goes with --location; with --dest, give the whole folder";
    } else if (seen.location && parsed.group.confirm) {
        error = "--confirm goes with --dest; a location from the registry is not confirmed";
    } else {
        return true;
    }
    return false;
}

}  // namespace

bool ParseKestScriptArgs(const std::vector<std::string>& args, CKestScriptArgs& parsed,
                         std::string& error) {
    // Clears what an earlier call left, so that a reused object does not carry old options over.
    parsed = CKestScriptArgs();
    CArgReader reader(args);
    CSeenOptions seen;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    while (!reader.Done()) {
        const std::string& arg = reader.Next();
        if (optionsEnded || !IsOption(arg)) {
            positional.push_back(arg);  // "-" alone is a file: standard input
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            // Returns at once: no command or file is needed and later arguments are not looked at.
            // A bad option before --help still fails first.
            parsed.command = EKestScriptCommand::Help;
            return true;
        } else if (arg == "--version") {
            parsed.command = EKestScriptCommand::Version;
            return true;
        } else if (!ReadOption(arg, reader, parsed, seen, error)) {
            return false;
        }
    }
    if (positional.empty()) {
        error = "no command given";
        return false;
    }
    const std::string& command = positional[0];
    if (command == "check") {
        parsed.command = EKestScriptCommand::Check;
    } else if (command == "format") {
        parsed.command = EKestScriptCommand::Format;
    } else if (command == "new") {
        parsed.command = EKestScriptCommand::New;
    } else {
        error = "unknown command \"" + command + "\"";
        return false;
    }
    const char* what = parsed.command == EKestScriptCommand::New ? "folder" : "script file";
    // The first entry is the command, so two are wanted. "new" alone gives "no folder given";
    // "check a b" gives "more than one script file given".
    if (positional.size() != 2) {
        error = std::string(positional.size() < 2 ? "no " : "more than one ") + what + " given";
        return false;
    }
    parsed.file = positional[1];
    // Comes last because it compares the options with the command, which may have come after them:
    // "--fix format a.qsx" is accepted.
    return CheckOptions(parsed, seen, error);
}

}  // namespace kest
