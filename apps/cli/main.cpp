// tarnholm-cli: the programmer's jobs without a window.

#include "CommandParser.h"
#include "Commands.h"
#include "RawArguments.h"

#include "TarnholmVersion.h"
#include "patches/Patches.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

using namespace tarnholm::cli;

namespace {

// Printed as is by run for a leading --help or -h, so a failed write of this text is caught by
// checkStandardOutput like any command's output.
const char* const kUsage =
    "Usage: tarnholm-cli COMMAND [options]\n"
    "       tarnholm-cli --version | --help\n"
    "\n"
    "Commands:\n"
    "  check FILE [--json]\n"
    "                     check a codeplug file as Load does; prints why it is refused\n"
    "  dump FILE|--default [--json]\n"
    "                     print a codeplug's fields by name\n"
    "  new FILE [--yes|--no]\n"
    "                     save the default codeplug as FILE (.dat), as Save does\n"
    "  edit FILE --set CONTROL=VALUE ... -o OUT [--yes|--no]\n"
    "                     enter values through the editor's field rules (CODE.CONTROL for\n"
    "                     the Set dialog of a code), then save as OUT\n"
    "  diff A B           print the fields that differ: name, value in A -> value in B\n"
    "  ports [--probe] [--json]\n"
    "                     list the serial ports and the device each of COM1..COM16 opens;\n"
    "                     --probe asks each port for a pager instead\n"
    "  read --port PORT -o FILE [--trace T] [--retries N] [--yes|--no] [--json] [-q|-v]\n"
    "                     read a pager's codeplug and save it as FILE\n"
    "  program --port PORT FILE [--increment S[,S...]|--decrement S[,S...]] [--json] [-q|-v]\n"
    "                     program a pager with FILE; with --increment/--decrement the\n"
    "                     advanced addresses are written back into FILE for the next pager;\n"
    "                     --verify reads the pager back; --series N --log L [--resume]\n"
    "                     [--wait-for-pager] programs N pagers one after the other; with\n"
    "                     --ledger URI --series-name NAME instead of --log, benches on\n"
    "                     several machines share one series through a PostgreSQL server\n"
    "  ledger (--log L | --ledger URI) [--series NAME|FILE]\n"
    "                     show a series ledger: reserved, programmed, failed, unknown units\n"
    "  compare --port PORT FILE [--json] [-q|-v]\n"
    "                     read the pager (nothing written) and print the fields in which it\n"
    "                     differs from FILE, as diff FILE PAGER would\n"
    "\n"
    "--port auto asks every port (the system's and ports/COMn) for the pager's version, all at\n"
    "once, and takes the one port that answers; a port another program holds is skipped.\n"
    "No pager, or pagers on several ports, ends the command (status 1; compare: 2).\n"
    "\n"
    "A FILE of - is standard input (check, dump, edit, diff, compare); 'edit -o -' and 'new -'\n"
    "write the codeplug file to standard output. Data goes to stdout. Every message box goes to\n"
    "stderr as its caption in brackets, its text and an empty line. A question (replace an\n"
    "existing file?) is answered by --yes or --no, or on a terminal by typing; otherwise the\n"
    "answer is No. The pager's protocol-error box (Retry/Cancel) is answered Retry --retries\n"
    "times, then Cancel (or asked on a terminal). -q prints only what went wrong, -v adds the\n"
    "port's notes and a summary of the link; without a terminal the progress is a line per\n"
    "tenth with the time taken.\n"
    "\n"
    "Exit status:\n"
    "  0  success (diff, compare: the codeplugs are equal)\n"
    "  1  the command ended with a message (diff, compare: the codeplugs differ; program with a\n"
    "     series: the addresses were not advanced or not saved; ports --probe: no single pager)\n"
    "  2  usage error (diff: a file refused or unreadable; compare: that, or the pager not read)\n"
    "  3  program: the pager holds a partly written codeplug; program it again\n"
    "  4  program: the codeplug was written, but the pager did not confirm its restart;\n"
    "     switch it off and on\n"
    "A write to standard output that fails (a full disk) ends with a message and status 1\n"
    "(diff: 2).\n"
    "\n"
    "--test-patches (any command) uses the built-in stand-in patch images instead of the\n"
    "patch files: for the simulated pager only, never for a real pager.\n"
    "\n"
    "Run 'tarnholm-cli COMMAND --help' for a command's options.\n";

// Everything a command prints on stdout is checked once, here at the end: a listing cut short
// by a full disk must not end as a success. A status that already says the
// command failed is kept; for diff, whose 1 means "the codeplugs differ", trouble is 2.
int checkStandardOutput(const QString& command, int status) {
    // Cleared so that errno is not left over from some earlier, unrelated call; when the flush
    // succeeds but the stream's error flag was set by an earlier write, the message gets no cause.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // Saved at once, because the fprintf to stderr below may change errno before strerror reads
    // it.
    const int err = errno;
    if (flushed && !std::ferror(stdout))
        return status;
    std::fprintf(stderr, "tarnholm-cli: cannot write to standard output%s%s\n", err ? ": " : "",
                 err ? std::strerror(err) : "");
    // Any output trouble in diff becomes Trouble, whether diff returned 0 (equal) or 1 (differ).
    if (command == "diff")
        return Trouble;
    // Only a success is turned into Failed; a status that already reports a failure, such as
    // program's 3 or 4, is returned unchanged.
    return status == Ok ? Failed : status;
}

// Takes the arguments without the program path, by value, because takeFirst below removes the
// command name from this copy only.
int run(QStringList args) {
    // Looked up by the exact command name, so "Dump" is not a command.
    const std::map<QString, std::function<int(const QStringList&)>> commands = {
        {"dump", runDump},       {"check", runCheck}, {"new", runNew},
        {"diff", runDiff},       {"edit", runEdit},   {"read", runRead},
        {"program", runProgram}, {"ports", runPorts}, {"compare", runCompare},
        {"ledger", runLedger},
    };
    if (args.isEmpty())
        return programUsageError("no command given");
    // Only honoured as the first argument; "edit --help" goes on to the edit command, which
    // handles its own options.
    if (args.first() == "--help" || args.first() == "-h") {
        std::fputs(kUsage, stdout);
        return Ok;
    }
    if (args.first() == "--version") {
        std::printf("tarnholm-cli %s\n", TARNHOLM_VERSION);
        return Ok;
    }
    const QString name = args.takeFirst();
    const auto it = commands.find(name);
    if (it == commands.end())
        return programUsageError((name.startsWith('-') ? "unknown option '" : "unknown command '") +
                                 name + "'");
    // The command gets the rest of the arguments: for "dump FILE --json" it receives FILE and
    // --json.
    return it->second(args);
}

} // namespace

int main(int argc, char** argv) {
    tarnholm::cli::rememberRawArguments(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tarnholm-cli");
    QCoreApplication::setApplicationVersion(TARNHOLM_VERSION);
    // mid(1) drops the program's own path.
    QStringList args = app.arguments().mid(1);
    // Every occurrence is removed, wherever it stands, before dispatch: "--test-patches dump FILE"
    // still finds dump as the first word, and no command sees the option.
    const bool testPatches = args.removeAll("--test-patches") > 0;
    // Configured before any command runs. The store is chosen from the flag and the folder that
    // holds the executable.
    tarnholm::configurePatches(tarnholm::startupPatchStore(
        testPatches, QCoreApplication::applicationDirPath().toStdString()));
    // run works on its own copy, so args still holds the command name here. value(0) is an empty
    // string when no arguments were given, and an empty name never matches "diff".
    return checkStandardOutput(args.value(0), run(args));
}
