// The Setup menu marks the ports that are there on this system (in bold), and only that: the
// items' texts, shortcuts and check mark, and the menus' entries, stay as they were.

#include "WindowFixture.h"

#include <QMenu>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace tarnholm;
using namespace tarnholm::test;
namespace fs = std::filesystem;

namespace {

// A pseudo-terminal: a device the system does not list as a serial port, reached by a link.
class Pty {
public:
    Pty() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            device = ::ptsname(m_master);
    }
    ~Pty() {
        if (m_master >= 0)
            ::close(m_master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    std::string device;

private:
    int m_master = -1;
};

QStringList texts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << a->text() + "|" + a->shortcut().toString();
    return out;
}

} // namespace

TEST(WindowPorts, SetupItemsOfPresentPortsAreBoldAndOtherwiseUnchanged) {
    WindowFixture f;
    Pty pty;
    ASSERT_FALSE(pty.device.empty());
    fs::create_directories(f.path("ports"));
    fs::create_symlink(pty.device, f.path("ports/COM3"));
    fs::create_symlink(f.path("unplugged"), f.path("ports/COM4"));
    f.start();

    auto* setup = f.window->findChild<QMenu*>("Setup1");
    auto* options = f.window->findChild<QMenu*>("Options1");
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(options, nullptr);
    const QStringList setupBefore = texts(setup);
    const QStringList optionsBefore = texts(options);
    EXPECT_EQ(setupBefore.size(), 256);

    EXPECT_TRUE(f.action("UseCOM3")->font().bold());
    EXPECT_FALSE(f.action("UseCOM4")->font().bold());
    EXPECT_EQ(f.action("UseCOM3")->text(), "Use COM 3");
    EXPECT_EQ(f.action("UseCOM3")->shortcut(), QKeySequence("Ctrl+3"));
    EXPECT_TRUE(f.action("UseCOM1")->isChecked());

    // Plugged in and pulled out while the program runs: the marks follow when the menu opens.
    fs::remove(f.path("ports/COM3"));
    fs::remove(f.path("ports/COM4"));
    fs::create_symlink(pty.device, f.path("ports/COM4"));
    emit setup->aboutToShow();
    EXPECT_FALSE(f.action("UseCOM3")->font().bold());
    EXPECT_TRUE(f.action("UseCOM4")->font().bold());

    // Ctrl+4 still chooses the port the bold item names.
    f.key(Qt::Key_4, Qt::ControlModifier);
    ASSERT_EQ(f.opened.size(), 2u);
    EXPECT_EQ(f.opened[1].second, "COM4");
    EXPECT_TRUE(f.action("UseCOM4")->isChecked());
    EXPECT_TRUE(f.action("UseCOM4")->font().bold());

    EXPECT_EQ(texts(setup), setupBefore);
    EXPECT_EQ(texts(options), optionsBefore);
}
