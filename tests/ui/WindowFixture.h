#pragma once
// One real TFormUI with everything it needs from outside replaced: a scratch settings folder, a
// recording prompter, scripted file names and the simulated pager on a virtual clock.

#include "ui/TFormUI.h"

#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace tarnholm::test {

// Runs fn once w is the active modal window (a dialog the window opened with exec()).
inline void whenModal(QWidget* w, std::function<void()> fn) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, w, fn] {
        if (QApplication::activeModalWidget() != w || !w->isActiveWindow())
            return;
        poll->stop();
        poll->deleteLater();
        fn();
    });
    poll->start();
}

// Closes whatever modal window is still open after a few seconds, so that a test that missed its
// dialog fails instead of hanging.
inline std::unique_ptr<QTimer> closeModalsLater() {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [] {
        while (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    timer->start(5000);
    return timer;
}

// A virtual clock that can run a hook on a pause, so a test can act in the middle of a transfer.
class HookClock : public VirtualClock {
public:
    std::function<void()> onSleep;
    void sleepMs(int ms) override {
        VirtualClock::sleepMs(ms);
        if (onSleep)
            onSleep();
    }
};

// The simulated pager as the window's port.
class SimPagerPort : public PagerPort {
public:
    SimPagerPort(sim::SimPager& pager, HookClock& clock) : m_port(pager, clock), m_clock(clock) {}
    BytePort& bytes() override { return m_port; }
    Clock& clock() override { return m_clock; }
    bool open() override { return m_open = true; }
    bool reopen() override { return m_open = m_port.purge(); }
    bool isOpen() const override { return m_open; }

private:
    sim::SimPort m_port;
    HookClock& m_clock;
    bool m_open = false;
};

// Records the boxes and lets a test look at the window while a box is open.
class WatchingPrompter : public RecordingPrompter {
public:
    std::function<void(const MessageBox&)> onShow;
    Answer show(const MessageBox& box) override {
        if (onShow)
            onShow(box);
        return RecordingPrompter::show(box);
    }
};

struct WindowFixture {
    QTemporaryDir dir;
    WatchingPrompter prompter;
    sim::SimPager pager;
    HookClock clock;
    // Devices and display names the window opened, in order.
    std::vector<std::pair<std::string, std::string>> opened;
    // Answers of the open and save dialogs, in order; nothing left means Cancel. The number of
    // boxes shown when each dialog was asked.
    std::deque<std::optional<std::string>> openNames, saveNames;
    std::vector<std::size_t> boxesAtOpen, boxesAtSave;
    std::unique_ptr<TFormUI> window;

    WindowFixture() { pager.setFirmwareText("TPS-PAGER  010205"); }

    std::string path(const std::string& name) const {
        return (std::filesystem::path(dir.path().toStdString()) / name).string();
    }
    void writeFile(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string readFile(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The real serial port instead of the simulated pager.
    bool realPort = false;

    TFormUI& start(std::optional<std::string> portOverride = std::nullopt) {
        TFormUIOptions o;
        o.settingsDir = dir.path().toStdString();
        o.dialogDir = dir.path().toStdString();
        o.portOverride = std::move(portOverride);
        o.prompter = &prompter;
        o.userConfigFile = path("user.conf");
        o.portFactory = [this](const std::string& device, const std::string& display,
                               Prompter& p) -> std::unique_ptr<PagerPort> {
            opened.emplace_back(device, display);
            if (realPort)
                return serialPagerPort(device, display, p);
            return std::make_unique<SimPagerPort>(pager, clock);
        };
        o.chooseOpenName = [this]() -> std::optional<std::string> {
            boxesAtOpen.push_back(prompter.boxes.size());
            if (openNames.empty())
                return std::nullopt;
            auto n = openNames.front();
            openNames.pop_front();
            return n;
        };
        o.chooseSaveName = [this]() -> std::optional<std::string> {
            boxesAtSave.push_back(prompter.boxes.size());
            if (saveNames.empty())
                return std::nullopt;
            auto n = saveNames.front();
            saveNames.pop_front();
            return n;
        };
        window = std::make_unique<TFormUI>(std::move(o));
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
        return *window;
    }

    // Lets the queued work (start-up, focus changes) run.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QWidget* w(const std::string& name) const {
        QWidget* c = window->findChild<QWidget*>(QString::fromStdString(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QLineEdit* edit(const std::string& name) const { return qobject_cast<QLineEdit*>(w(name)); }
    QAction* action(const std::string& name) const {
        QAction* a = window->findChild<QAction*>(QString::fromStdString(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    QString text(const std::string& name) const {
        if (auto* e = edit(name))
            return e->text();
        return {};
    }
    QString hint() const { return label("lblHelp1"); }
    QString label(const std::string& name) const {
        auto* l = qobject_cast<QLabel*>(w(name));
        return l ? l->text() : QString();
    }

    // Puts the focus on a control as a click or Tab would and lets the window hear of it.
    void focus(const std::string& name) const {
        w(name)->setFocus(Qt::TabFocusReason);
        settle();
    }
    void type(const std::string& name, const QString& keys) const {
        QTest::keyClicks(w(name), keys);
        settle();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) const {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, k, mods);
        settle();
    }
    std::string focused() const {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName().toStdString() : std::string();
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : prompter.boxes)
            out.push_back(b.text);
        return out;
    }
};

} // namespace tarnholm::test
