// The window's Set buttons, its help key and the editing keys of its edits.

#include "WindowFixture.h"

#include "editor/HelpTopics.h"
#include "ui/dialogs/MainHelpDriver.h"
#include "ui/dialogs/TFormEditor.h"
#include "ui/dialogs/TFormHelp.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

namespace tarnholm::test {
namespace {

// Presses F1 in the window and returns what the help window showed (Escape closes it).
std::string helpShownByF1(WindowFixture& f) {
    TFormHelp* help = f.window->helpWindow();
    std::string shown = "<no help window>";
    const auto guard = closeModalsLater();
    whenModal(help, [&] {
        shown = help->text().toStdString();
        QTest::keyClick(help, Qt::Key_Escape);
    });
    f.key(Qt::Key_F1);
    EXPECT_TRUE(help->text().isEmpty()); // emptied between uses
    QApplication::setActiveWindow(f.window.get());
    f.settle();
    return shown;
}

// Code C is off in the default codeplug: its box turns it on (with an address of its own).
void enableCodeC(WindowFixture& f) {
    qobject_cast<QAbstractButton*>(f.w("chkCapCode3"))->click();
    f.settle();
    ASSERT_TRUE(f.window->model().checked("chkCapCode3"));
    ASSERT_TRUE(f.w("edtCodeC")->isEnabled());
    ASSERT_TRUE(f.w("btnSet3")->isEnabled());
}

std::string topicText(HelpPage page, int number) {
    const HelpTopic* topic = findHelpTopic(page, number);
    return topic ? helpText(topic->lines) : std::string("<no topic>");
}

TEST(WindowDialogs, SetButtonOpensTheCodesSetDialogAndF10StoresTheTime) {
    WindowFixture f;
    TFormUI& w = f.start();
    enableCodeC(f);
    TFormEditor* set = w.setDialog();
    QString caption;
    bool extendHidden = false, voiceHidden = false;
    const auto guard = closeModalsLater();
    whenModal(set, [&] {
        caption = set->windowTitle();
        extendHidden = set->findChild<QWidget*>("gpbExtendID")->isHidden();
        voiceHidden = set->findChild<QWidget*>("gpbSetVoiceSegment")->isHidden();
        QWidget* time = set->findChild<QWidget*>("edtSetTime");
        QTest::keyClicks(time, "7");
        QTest::keyClick(time, Qt::Key_F10);
    });
    qobject_cast<QPushButton*>(f.w("btnSet3"))->click();
    f.settle();
    EXPECT_EQ(caption, "Set C");
    // The groups follow the code's D-Alert (Extend ID shown while it is off) and Voice boxes.
    EXPECT_EQ(extendHidden, w.model().checked("chkDefaultAlert3"));
    EXPECT_EQ(voiceHidden, !w.model().checked("chkVoice3"));
    EXPECT_FALSE(set->isVisible());
    EXPECT_EQ(w.image().setTimeByte(2), 6); // "7" is stored as 6
    EXPECT_TRUE(f.prompter.boxes.empty());
}

TEST(WindowDialogs, F1ShowsTheTopicOfTheFieldAndAfterAPageSwitchThePagesFirst) {
    WindowFixture f;
    f.start();
    enableCodeC(f);
    f.focus("edtCodeC");
    EXPECT_EQ(helpShownByF1(f), topicText(HelpPage::Address, 34)); // "Code"
    // The key leaves the focus codes: F1 again shows the same topic.
    EXPECT_EQ(helpShownByF1(f), topicText(HelpPage::Address, 34));

    // A page switch refreshes the page, which resets the codes to its first field.
    f.key(Qt::Key_PageDown);
    ASSERT_EQ(f.window->model().activePage(), 1);
    EXPECT_EQ(helpShownByF1(f), topicText(HelpPage::Standard, 1));
    f.key(Qt::Key_PageUp);
    EXPECT_EQ(helpShownByF1(f), topicText(HelpPage::Address, 2));
}

TEST(WindowDialogs, TheHelpButtonRunsTmrTimeWhileItHasTheFocus) {
    WindowFixture f;
    TFormUI& w = f.start();
    f.focus("btnF1Help");
    EXPECT_TRUE(w.helpDriver()->tmrTime().isActive());
    EXPECT_EQ(w.helpDriver()->tmrTime().interval(), 200);
    f.focus("edtCodeA");
    EXPECT_FALSE(w.helpDriver()->tmrTime().isActive());

    // Reached by Tab and pressed later than 200 ms: the button answers nothing.
    f.focus("btnF1Help");
    QTRY_VERIFY_WITH_TIMEOUT(w.helpDriver()->state().focusTicks() >= 2, 5000);
    bool opened = false;
    {
        const auto guard = closeModalsLater();
        whenModal(w.helpWindow(), [&] {
            opened = true;
            w.helpWindow()->close();
        });
        QTest::keyClick(f.w("btnF1Help"), Qt::Key_Space);
        f.settle();
    }
    EXPECT_FALSE(opened);
}

TEST(WindowDialogs, EditsTakePasteAndDeleteThroughTheModelsCheck) {
    WindowFixture f;
    TFormUI& w = f.start();
    f.focus("edtTime1");
    QGuiApplication::clipboard()->setText("42");
    f.key(Qt::Key_V, Qt::ControlModifier); // replaces the selected text
    EXPECT_EQ(f.text("edtTime1"), "42");
    EXPECT_EQ(w.model().text("edtTime1"), "42");
    QGuiApplication::clipboard()->setText("4x");
    f.key(Qt::Key_End);
    f.key(Qt::Key_Backspace);
    f.key(Qt::Key_V, Qt::ControlModifier); // a letter: refused as a whole
    EXPECT_EQ(f.text("edtTime1"), "4");
    QGuiApplication::clipboard()->setText("123");
    f.key(Qt::Key_V, Qt::ControlModifier); // too long for the field
    EXPECT_EQ(f.text("edtTime1"), "4");
    f.key(Qt::Key_Home);
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.text("edtTime1"), "");
    EXPECT_EQ(w.model().text("edtTime1"), "");
    // Enter still runs the rule: an empty time is repaired with its box.
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.prompter.boxes.size(), 1u);
    EXPECT_EQ(f.text("edtTime1").toStdString(), w.model().text("edtTime1"));
    EXPECT_FALSE(f.text("edtTime1").isEmpty());
}

} // namespace
} // namespace tarnholm::test
