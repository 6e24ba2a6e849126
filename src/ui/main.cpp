// TarnholmP: the desktop programmer.

#include "AppFolders.h"
#include "TFormUI.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("TarnholmP");
    QCoreApplication::setApplicationVersion("R01.02.09");

    QCommandLineParser parser;
    parser.setApplicationDescription("Programmer for POCSAG pagers on the hard-contact interface.");
    parser.addHelpOption();
    parser.addOption({"version", "Print the version and exit."});
    parser.addOption({"port",
                      "Open DEVICE (e.g. /dev/ttyUSB0) for this run; the settings file is not "
                      "changed.",
                      "DEVICE"});
    parser.process(app);
    if (parser.isSet("version")) {
        std::printf("TarnholmP R01.02.09 (codeplug version 010209)\n");
        return 0;
    }

    tarnholm::TFormUIOptions options;
    options.settingsDir = tarnholm::settingsFolder();
    options.dialogDir = tarnholm::dialogFolder();
    if (parser.isSet("port"))
        options.portOverride = parser.value("port").toStdString();

    tarnholm::TFormUI window(std::move(options));
    window.show();
    return app.exec();
}
