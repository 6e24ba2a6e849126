// tarnholm-screens: pictures of the real window for the README. It opens TFormUI on the
// in-process simulated pager (so no device is needed) with a scratch settings folder and writes
// DIR/page0.png, DIR/page1.png and DIR/reading.png (a Read Pager half-way).
//
// Usage: tarnholm-screens DIR   (run under Xvfb for the platform's own look, or offscreen)

#include "ui/TFormUI.h"

#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace tarnholm;

// Pauses cost no real time; a hook lets the program photograph the window mid-transfer.
class ShotClock : public VirtualClock {
public:
    std::function<void()> onSleep;
    void sleepMs(int ms) override {
        VirtualClock::sleepMs(ms);
        if (onSleep)
            onSleep();
    }
};

class SimPagerPort : public PagerPort {
public:
    SimPagerPort(sim::SimPager& pager, ShotClock& clock) : m_port(pager, clock), m_clock(clock) {}
    BytePort& bytes() override { return m_port; }
    Clock& clock() override { return m_clock; }
    bool open() override { return true; }
    bool reopen() override { return m_port.purge(); }
    bool isOpen() const override { return true; }

private:
    sim::SimPort m_port;
    ShotClock& m_clock;
};

// Answers every box with its default button, so the run needs nobody at the keyboard.
class SilentPrompter : public Prompter {
public:
    Answer show(const MessageBox& box) override { return box.defaultAnswer; }
};

void settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

bool save(QWidget& w, const QString& path) {
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarnholm-screens DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    QTemporaryDir scratch;
    sim::SimPager pager;
    pager.setFirmwareText("TPS-PAGER  010205");
    pager.setSerialNumber("QKAPAAB123");
    ShotClock clock;
    SilentPrompter prompter;
    TFormUIOptions o;
    o.settingsDir = scratch.path().toStdString();
    o.dialogDir = scratch.path().toStdString();
    o.prompter = &prompter;
    o.portFactory = [&](const std::string&, const std::string&, Prompter&) {
        return std::make_unique<SimPagerPort>(pager, clock);
    };
    TFormUI w(std::move(o));
    w.show();
    settle();

    bool ok = save(w, out + "/page0.png");
    w.setPageFromMenu(1);
    settle();
    ok = save(w, out + "/page1.png") && ok;
    w.setPageFromMenu(0);
    settle();

    int sleeps = 0;
    auto* gauge = w.findChild<QProgressBar*>("CGauge1");
    bool shot = false;
    clock.onSleep = [&] {
        // Once the gauge is well under way.
        ++sleeps;
        if (!shot && gauge && gauge->value() >= 40) {
            shot = true;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            ok = save(w, out + "/reading.png") && ok;
        }
    };
    w.readPager(false);
    if (!shot)
        std::fprintf(stderr, "the read ended after %d pauses, before its picture\n", sleeps);
    return ok && shot ? 0 : 1;
}
