// The window's start: the settings file it reads (or refuses), where it keeps it, what it says
// without a display, and its icon.

#include "WindowFixture.h"

#include "link/PortNames.h"

#include <QDir>
#include <QProcess>

#include <sys/stat.h>

#include <chrono>
#include <thread>

using namespace tarnholm;
using namespace tarnholm::test;
namespace fs = std::filesystem;

namespace {

int shownPortItemsOf(const WindowFixture& f) {
    int shown = 0;
    for (int n = 1; n <= kPortCount; ++n)
        shown += f.action(portItemName(n))->isVisible() ? 1 : 0;
    return shown;
}

} // namespace

// An empty or broken settings file names no port: the defaults, port 1 and 16 items, are in
// force, and a port chosen by Ctrl+n writes the count 16, never 0, so the menu never stays empty.
TEST(WindowSettings, AnEmptyOrBrokenFileGivesTheDefaultsAndNeverWritesACountOfZero) {
    for (const char* text : {"", "\r\n\r\n", "abc\r\nxyz\r\n", "0\r\n0\r\n", "999\r\n4\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        WindowFixture f;
        f.writeFile(kSettingsFileName, text);
        f.start();
        EXPECT_TRUE(f.prompter.boxes.empty());
        EXPECT_EQ(shownPortItemsOf(f), 16);
        EXPECT_TRUE(f.action("UseCOM1")->isChecked());
        ASSERT_EQ(f.opened.size(), 1u);
        EXPECT_EQ(f.opened[0].second, "COM1");
        f.key(Qt::Key_3, Qt::ControlModifier);
        EXPECT_EQ(f.readFile(kSettingsFileName), "3\r\n16\r\n");
        EXPECT_EQ(shownPortItemsOf(f), 16);
        ASSERT_EQ(f.opened.size(), 2u);
        EXPECT_EQ(f.opened[1].second, "COM3");
    }
}

// A FIFO as the settings file is neither opened for reading (the window would wait for a writer)
// nor for writing: the window starts on the defaults with a message, and a port choice is kept
// for the run with a message.
TEST(WindowSettings, AFifoAsTheSettingsFileIsNeverOpened) {
    WindowFixture f;
    ASSERT_EQ(::mkfifo(f.path(kSettingsFileName).c_str(), 0600), 0);
    f.start();
    ASSERT_EQ(f.prompter.boxes.size(), 1u);
    EXPECT_EQ(f.prompter.boxes[0].icon, BoxIcon::Error);
    EXPECT_NE(f.prompter.boxes[0].text.find(f.path(kSettingsFileName)), std::string::npos);
    EXPECT_NE(f.prompter.boxes[0].text.find("FIFO"), std::string::npos);
    EXPECT_EQ(shownPortItemsOf(f), 16);
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.opened[0].second, "COM1");

    f.key(Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(f.opened.size(), 2u);
    EXPECT_EQ(f.opened[1].second, "COM2");
    EXPECT_TRUE(f.action("UseCOM2")->isChecked());
    ASSERT_EQ(f.prompter.boxes.size(), 2u);
    EXPECT_EQ(f.prompter.boxes[1].text.rfind("Cannot write the settings file", 0), 0u)
        << f.prompter.boxes[1].text;
    EXPECT_EQ(fs::status(f.path(kSettingsFileName)).type(), fs::file_type::fifo);
}

// Without a display the program says so in one line, points to the CLI and ends with status 1,
// whether no display is named at all or the one named cannot be reached.
TEST(WindowStart, WithoutADisplayItSaysSoInOneLineAndEnds) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> set;
    } cases[] = {
        {"nothing named", {}},
        {"a display nobody serves", {{"DISPLAY", ":4711"}}},
        {"X11 asked for, no display", {{"QT_QPA_PLATFORM", "xcb"}}},
    };
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X4711"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        for (const auto& [name, value] : c.set)
            env.insert(name, value);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TARNHOLMP_PATH, {});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.endsWith('\n')) << err.toStdString();
        EXPECT_TRUE(err.contains("needs a display")) << err.toStdString();
        EXPECT_TRUE(err.contains("tarnholm-cli")) << err.toStdString();
    }
}

// An installed program (PREFIX/bin beside PREFIX/share/tarnholmp) creates its settings file in
// the user's configuration folder and never in bin/; a copy in a folder of its own keeps it
// beside itself.
TEST(WindowStart, AnInstalledProgramKeepsItsSettingsInTheUsersConfiguration) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    struct Case {
        fs::path program;
        fs::path config;   // XDG_CONFIG_HOME
        fs::path expected; // the settings file
        fs::path never;    // no settings file here
    } cases[] = {
        {root / "prefix/bin", root / "config1", root / "config1/TarnholmP" / kSettingsFileName,
         root / "prefix/bin" / kSettingsFileName},
        {root / "unpacked", root / "config2", root / "unpacked" / kSettingsFileName,
         root / "config2/TarnholmP" / kSettingsFileName},
    };
    fs::create_directories(root / "prefix/share/tarnholmp");
    fs::create_directories(root / "home");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string());
        fs::create_directories(c.program);
        fs::copy_file(TARNHOLMP_PATH, c.program / "TarnholmP");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", QString::fromStdString((root / "home").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(c.config.string()));
        QProcess p;
        p.setProcessEnvironment(env);
        // A port nobody has: the window reports it and waits; the settings are read before.
        p.start(QString::fromStdString((c.program / "TarnholmP").string()),
                {"--port", QString::fromStdString((root / "no-such-port").string())});
        ASSERT_TRUE(p.waitForStarted(10000));
        for (int i = 0; i < 400 && !fs::exists(c.expected); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        p.kill();
        p.waitForFinished(10000);
        EXPECT_TRUE(fs::exists(c.expected));
        EXPECT_FALSE(fs::exists(c.never));
    }
}

TEST(WindowStart, TheWindowCarriesTheProgramsIcon) {
    WindowFixture f;
    TFormUI& w = f.start();
    const QList<QSize> sizes = w.windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
}
