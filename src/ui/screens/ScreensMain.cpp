// tarnholm-screens: pictures of the real window for the README. It opens TFormUI on the
// in-process simulated pager (so no device is needed) with a scratch settings folder and writes
// DIR/page0.png, DIR/page1.png, DIR/reading.png (a Read Pager half-way), DIR/setdialog.png (the
// Set dialog of code A) and DIR/help.png (the help topic of the frequency).
//
// Usage: tarnholm-screens DIR   (run under Xvfb for the platform's own look, or offscreen)

#include "ui/TFormUI.h"
#include "ui/dialogs/TFormEditor.h"
#include "ui/dialogs/TFormHelp.h"

#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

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

// Photographs a modal dialog once it is up, then closes it; open() opens it (and returns once it
// is closed).
bool shootModal(QDialog* dialog, const QString& path, const std::function<void()>& open) {
    bool ok = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != dialog)
            return;
        poll.stop();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        ok = save(*dialog, path);
        dialog->done(0);
    });
    poll.start();
    open();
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
    clock.onSleep = nullptr;
    if (!shot)
        std::fprintf(stderr, "the read ended after %d pauses, before its picture\n", sleeps);
    settle();

    // The Set dialog of code A, as its Set button opens it; with the code's D-Alert box off the
    // dialog shows the extended IDs too.
    if (auto* dAlert = qobject_cast<QAbstractButton*>(w.control("chkDefaultAlert1"));
        dAlert && dAlert->isChecked())
        dAlert->click();
    settle();
    ok = shootModal(w.setDialog(), out + "/setdialog.png",
                    [&] {
                        qobject_cast<QPushButton*>(w.control("btnSet1"))->click();
                        settle();
                    }) &&
         ok;
    settle();

    // F1 in the frequency edit.
    w.control("edtFrequency")->setFocus(Qt::TabFocusReason);
    settle();
    ok = shootModal(w.helpWindow(), out + "/help.png", [&] { w.helpKey(); }) && ok;
    return ok && shot ? 0 : 1;
}
