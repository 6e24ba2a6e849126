// tarnholm-cli: the programmer's jobs without a window.

#include "Commands.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <map>

using namespace tarnholm::cli;

namespace {

const char* const kUsage = "Usage: tarnholm-cli COMMAND [options]\n"
                           "\n"
                           "Commands:\n"
                           "  dump     print a codeplug's fields (--default or FILE, --json)\n"
                           "\n"
                           "Run 'tarnholm-cli COMMAND --help' for a command's options.\n";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tarnholm-cli");
    const std::map<QString, std::function<int(const QStringList&)>> commands = {
        {"dump", runDump},
    };
    QStringList args = app.arguments().mid(1);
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
