// TarnholmP: the desktop programmer.

#include "AppFolders.h"
#include "TFormUI.h"
#include "TarnholmVersion.h"
#include "patches/Patches.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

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

// The same line as the other two programs print.
const char* const kVersionLine = "TarnholmP " TARNHOLM_VERSION "\n";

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

namespace {

// The one line a start without a display prints, instead of the toolkit's abort.
void needsADisplay(const std::string& why) {
    std::fprintf(stderr,
                 "TarnholmP: the window needs a display (%s); without one use tarnholm-cli, "
                 "which reads, programs and edits pagers in a terminal (tarnholm-cli --help)\n",
                 why.c_str());
}

// Whether a platform was chosen on the command line (-platform NAME, --platform NAME).
bool platformChosen(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-platform" || a == "--platform" || a.rfind("-platform=", 0) == 0 ||
            a.rfind("--platform=", 0) == 0)
            return true;
    }
    return false;
}

// On X11 and Wayland systems a window needs DISPLAY or WAYLAND_DISPLAY, unless another platform
// (offscreen, vnc, ...) was chosen. Empty: a display may be there.
std::string missingDisplay(int argc, char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || platformChosen(argc, argv) ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return "DISPLAY and WAYLAND_DISPLAY are not set";
#else
    (void)argc;
    (void)argv;
    return {};
#endif
}

// While the application object is made, the toolkit's messages are held back: a display that
// is named but cannot be reached ends in the toolkit's fatal message, which becomes our one
// line and exit status 1. Messages of a start that succeeds are passed on afterwards.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage> g_heldMessages;
QtMessageHandler g_previousHandler = nullptr;

void holdStartMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        needsADisplay(display.isEmpty() ? std::string("it cannot be opened")
                                        : "\"" + display.toStdString() + "\" cannot be opened");
        std::fflush(stderr);
        std::_Exit(1);
    }
    g_heldMessages.push_back({type, context.category ? context.category : "", text});
}

void passHeldMessagesOn() {
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage& m : g_heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.c_str());
        if (g_previousHandler)
            g_previousHandler(m.type, context, m.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(m.text));
    }
    g_heldMessages.clear();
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

    if (const std::string why = missingDisplay(argc, argv); !why.empty()) {
        needsADisplay(why);
        return 1;
    }
    g_previousHandler = qInstallMessageHandler(holdStartMessages);
    TarnholmApplication app(argc, argv);
    passHeldMessagesOn();
    QCoreApplication::setApplicationName("TarnholmP");
    QCoreApplication::setApplicationVersion("R01.02.09");
    // Task switchers and docks group the window with its menu entry (and on X11 its WM_CLASS
    // "TarnholmP" matches the entry's StartupWMClass).
    QGuiApplication::setDesktopFileName("org.tarnholmp.TarnholmP");
    QApplication::setWindowIcon(tarnholm::programIcon());

    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);

    tarnholm::configurePatches(tarnholm::startupPatchStore(
        parser.isSet("test-patches"), QCoreApplication::applicationDirPath().toStdString()));

    const tarnholm::AppFolders folders = tarnholm::runningAppFolders();
    tarnholm::TFormUIOptions options;
    options.settingsDir = folders.settings;
    options.dialogDir = folders.dialogs;
    if (parser.isSet("port"))
        options.portOverride = parser.value("port").toStdString();

    tarnholm::TFormUI window(std::move(options));
    window.show();
    return app.exec();
}
