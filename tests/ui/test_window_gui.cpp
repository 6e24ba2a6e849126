// End to end on a real X server: the window on tarnholm-pagersim over a pseudo-terminal, driven
// by key events. Read, change the frequency and code A's address, program; the simulator's memory
// then holds the new values.

#include "common/PagersimProcess.h"
#include "ui/TFormUI.h"

#include "files/LoadSave.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarnholm;
namespace fs = std::filesystem;

TEST(WindowGui, ReadChangeAndProgramThePagerSimulator) {
    QTemporaryDir dir;
    const QString link = dir.filePath("ports/COM1");
    const QString dump = dir.filePath("after.dat");
    fs::create_directories(dir.filePath("ports").toStdString());
    PagersimProcess sim(PAGERSIM_PATH, {"--link", link, "--dump", dump});
    ASSERT_FALSE(sim.device.isEmpty());

    RecordingPrompter prompter;
    TFormUIOptions o;
    o.settingsDir = dir.path().toStdString();
    o.dialogDir = dir.path().toStdString();
    o.prompter = &prompter;
    TFormUI w(std::move(o));
    w.show();
    // No window manager on the virtual server: the window is made active by hand.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QTest::qWait(50);
    ASSERT_NE(w.port(), nullptr);
    EXPECT_TRUE(w.port()->isOpen());

    auto key = [&](Qt::Key k) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        QTest::keyClick(target, k);
        QTest::qWait(20);
    };
    auto typeInto = [&](const char* control, const char* text) {
        auto* e = w.findChild<QLineEdit*>(control);
        ASSERT_NE(e, nullptr) << control;
        e->setFocus(Qt::TabFocusReason);
        QTest::qWait(20);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QTest::qWait(20);
    };

    // The gauge paints while the pager is read: the window's clock lets paint events run.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    QWidget* gauge = w.findChild<QWidget*>("CGauge1");
    ASSERT_NE(gauge, nullptr);
    gauge->installEventFilter(&counter);
    key(Qt::Key_F3);
    gauge->removeEventFilter(&counter);
    EXPECT_GT(counter.paints, 5);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Codeplug  has  been  Read!");

    typeInto("edtFrequency", "931.2500");
    typeInto("edtCodeA", "1234500");
    EXPECT_EQ(prompter.boxes.size(), 1u) << prompter.boxes.back().text;

    key(Qt::Key_F4);
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[1].text, "Codeplug  Programmed  Successfully!");
    w.close();

    // The simulator's memory, saved as a codeplug file when it stops, shows the new values.
    ASSERT_TRUE(sim.stop());
    CodeplugImage image;
    EditorState state;
    startFromDefault(image, state);
    FileBuffers buffers;
    RecordingPrompter quiet;
    NullProgress noGauge;
    FileContext ctx{image, state, buffers, quiet, noGauge};
    ASSERT_EQ(loadCodeplugFile(dump.toStdString(), ctx), LoadStatus::Accepted);
    EditorModel model(image, state, quiet);
    model.refreshPage(0);
    EXPECT_EQ(model.text("edtFrequency"), "931.2500");
    EXPECT_EQ(model.text("edtCodeA"), "1234500");
}
