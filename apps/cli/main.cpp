// tarnholm-cli: the programmer's jobs without a window.

#include "Commands.h"

#include "patches/Patches.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <map>

using namespace tarnholm::cli;

namespace {

const char* const kUsage =
    "Usage: tarnholm-cli COMMAND [options]\n"
    "\n"
    "Commands:\n"
    "  check FILE         check a codeplug file as Load does; prints why it is refused\n"
    "  dump FILE|--default [--json]\n"
    "                     print a codeplug's fields by name\n"
    "  new FILE [--yes|--no]\n"
    "                     save the default codeplug as FILE (.dat), as Save does\n"
    "  edit FILE --set CONTROL=VALUE ... -o OUT [--yes|--no]\n"
    "                     enter values through the editor's field rules, then save as OUT\n"
    "  diff A B           print the fields that differ: name, value in A -> value in B\n"
    "  read --port PORT -o FILE [--trace T] [--retries N] [--yes|--no]\n"
    "                     read a pager's codeplug and save it as FILE\n"
    "  program --port PORT FILE [--increment S[,S...]|--decrement S[,S...]] [--trace T]\n"
    "                     program a pager with FILE; with --increment/--decrement the\n"
    "                     advanced addresses are written back into FILE for the next pager;\n"
    "                     --verify reads the pager back; --series N --log L [--resume]\n"
    "                     [--wait-for-pager] programs N pagers one after the other\n"
    "\n"
    "Data goes to stdout. Every message box goes to stderr as its caption in brackets, its\n"
    "text and an empty line. A question (replace an existing file?) is answered by --yes or\n"
    "--no, or on a terminal by typing; otherwise the answer is No. The pager's protocol-error\n"
    "box (Retry/Cancel) is answered Retry --retries times, then Cancel (or asked on a terminal).\n"
    "Exit status: 0 success, 1 the command ended with a message, 2 usage error.\n"
    "\n"
    "--test-patches (any command) uses the built-in stand-in patch images instead of the\n"
    "patch files: for the simulated pager only, never for a real pager.\n"
    "\n"
    "Run 'tarnholm-cli COMMAND --help' for a command's options.\n";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tarnholm-cli");
    const std::map<QString, std::function<int(const QStringList&)>> commands = {
        {"dump", runDump}, {"check", runCheck}, {"new", runNew},         {"diff", runDiff},
        {"edit", runEdit}, {"read", runRead},   {"program", runProgram},
    };
    QStringList args = app.arguments().mid(1);
    const bool testPatches = args.removeAll("--test-patches") > 0;
    tarnholm::configurePatches(tarnholm::startupPatchStore(
        testPatches, QCoreApplication::applicationDirPath().toStdString()));
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? Usage : Ok;
    }
    const QString name = args.takeFirst();
    const auto it = commands.find(name);
    if (it == commands.end()) {
        std::fprintf(stderr, "tarnholm-cli: unknown command '%s'\n\n%s", qPrintable(name), kUsage);
        return Usage;
    }
    return it->second(args);
}
