// TarnholmP: the desktop programmer.

#include "AppFolders.h"
#include "TFormUI.h"
#include "patches/Patches.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <cstdio>
#include <exception>

namespace {

// An exception that reaches the event loop is shown in an error box and the program goes on.
class TarnholmApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            QMessageBox::critical(activeWindow(), tarnholm::applicationTitle(),
                                  QString::fromLocal8Bit(e.what()));
        } catch (...) {
            QMessageBox::critical(activeWindow(), tarnholm::applicationTitle(),
                                  "An unexpected error occurred.");
        }
        return false;
    }
};

} // namespace

namespace {

const char* const kVersionLine = "TarnholmP R01.02.09 (codeplug version 010209)\n";

void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription("Programmer for POCSAG pagers on the hard-contact interface.");
    // Our own help option: Qt's would also offer --help-all with its toolkit options.
    parser.addOption({{"h", "help"}, "Print these options and exit."});
    parser.addOption({"version", "Print the version and exit."});
    parser.addOption({"port",
                      "Open DEVICE (e.g. /dev/ttyUSB0) for this run; the settings file is not "
                      "changed.",
                      "DEVICE"});
    parser.addOption({"test-patches",
                      "Use the built-in stand-in patch images instead of the patch "
                      "files: for a simulated pager only, never for a real pager."});
}

} // namespace

int main(int argc, char** argv) {
    // --version and --help answer without a display.
    {
        QStringList args;
        for (int i = 0; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        QCommandLineParser early;
        addOptions(early);
        if (early.parse(args)) {
            if (early.isSet("version")) {
                std::fputs(kVersionLine, stdout);
                return 0;
            }
            if (early.isSet("help")) {
                std::fputs(qPrintable(early.helpText().replace("<executable_name>", "TarnholmP")),
                           stdout);
                return 0;
            }
        }
    }

    TarnholmApplication app(argc, argv);
    QCoreApplication::setApplicationName("TarnholmP");
    QCoreApplication::setApplicationVersion("R01.02.09");

    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);

    tarnholm::configurePatches(tarnholm::startupPatchStore(
        parser.isSet("test-patches"), QCoreApplication::applicationDirPath().toStdString()));

    tarnholm::TFormUIOptions options;
    options.settingsDir = tarnholm::settingsFolder();
    options.dialogDir = tarnholm::dialogFolder();
    if (parser.isSet("port"))
        options.portOverride = parser.value("port").toStdString();

    tarnholm::TFormUI window(std::move(options));
    window.show();
    return app.exec();
}
