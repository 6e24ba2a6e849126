// The Set dialog and the help window on the offscreen platform: the wiring of keys, focus,
// closing and help to the models. The rules themselves are tested headless.

#include "editor/HelpTopics.h"
#include "ui/dialogs/MainHelpDriver.h"
#include "ui/dialogs/TFormEditor.h"
#include "ui/dialogs/TFormHelp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tarnholm;

namespace {

// Set index passed to load and openSet; the dialog titles it "Set C".
constexpr int kCodeC = 2;
// Offset in the image where the tests' Set area starts; every byte the tests write or read through
// at() is counted from here.
constexpr int kAreaC = 256 + 27 * 2 + 4;

// The box the time rule is expected to raise, compared whole against what the prompter recorded,
// so its text must match character for character.
const MessageBox kTimeBox =
    MessageBox::plain("*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.");
// The box expected when a cadence edit is left holding fewer than sixteen binary digits.
const MessageBox kCadenceBox = MessageBox::captioned(
    "Wrong cadence pattern",
    "Cadence must be a 16 digits binary NO.\nIt will be reset to 0101010101010101", BoxIcon::Error);

// Closes whatever modal window is still open after a while, so a broken test fails instead of
// hanging; the guard stops the timer when the test ends.
std::unique_ptr<QTimer> closeModalsLater() {
    // The timer has no parent, so the returned unique_ptr owns it; destroying it at the end of the
    // test cancels the pending close.
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [] {
        // Loops because closing one modal window can leave another modal one active underneath,
        // for example the help window over the Set dialog.
        while (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    timer->start(5000);
    return timer;
}

// Runs fn once w is the active modal window.
void whenModal(QWidget* w, std::function<void()> fn) {
    // No parent: the timer deletes itself with deleteLater once fn has run.
    auto* poll = new QTimer;
    poll->setInterval(10);
    // w and fn are captured by value, since the caller's frame may be inside a blocking openSet or
    // showText by the time this fires.
    QObject::connect(poll, &QTimer::timeout, [poll, w, fn] {
        // Both checks are needed: the offscreen platform can report w as the modal widget before
        // it is the active window, and key clicks sent then would go astray.
        if (QApplication::activeModalWidget() != w || !w->isActiveWindow())
            return;
        poll->stop();
        poll->deleteLater();
        // fn runs inside the dialog's own modal event loop, so it may send keys or call done() to
        // end that loop.
        fn();
    });
    poll->start();
}

// Members are built in declaration order, so image must come before model, which is given it, and
// model and prompter before dialog, which is given both.
struct SetDialog {
    // helpShown records each help text handed to the presenter instead of opening a help window.
    CodeplugImage image;
    SetEditorModel model{image};
    RecordingPrompter prompter;
    TFormEditor dialog{model, prompter};
    std::vector<std::string> helpShown;

    SetDialog() {
        // A Set area whose bytes the assertions below read back: offset 0 gives the voice segment,
        // 1 the stored time (shown plus one, so 4 shows as 5), 2-3 and 4-5 the two cadences, 6 the
        // repeat, and 7 onward the Extend ID entries.
        const u8 area[23] = {3, 4, 0xF0, 0x0F, 0xAA, 0x55, 2, 0, 0, 0, 0x05, 0,
                             0, 0, 0,    0,    0,    0x89, 0, 0, 0, 0, 0};
        for (int i = 0; i < 23; ++i)
            image.setByte(kAreaC + i, area[i]);
        // Replacing the presenter keeps F1 and the Help button from opening a modal window in
        // tests that do not expect one.
        dialog.setHelpPresenter([this](const std::string& text) { helpShown.push_back(text); });
    }
    void show(bool extendId = true, bool voice = true, bool stayOn = false) {
        dialog.load(kCodeC, extendId, voice, stayOn);
        dialog.show();
        // Key clicks reach a widget only in the active window, so show waits for activation before
        // any test sends keys.
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    template <typename T> T* find(const char* name) {
        T* w = dialog.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* edit(const char* name) { return find<QLineEdit>(name); }
    // Reads a byte relative to the start of the Set area.
    u8 at(int rel) const { return image.byte(kAreaC + rel); }
};

TEST(TFormEditor, ShowsTheSetAreaUnderTheControlNames) {
    SetDialog d;
    // Copied before show so the test can check that loading and showing leave the image untouched.
    const CodeplugImage before = d.image;
    d.show();
    EXPECT_EQ(d.image, before);
    EXPECT_EQ(d.dialog.windowTitle(), "Set C");
    EXPECT_EQ(d.edit("edtSetTime")->text(), "5");
    // Bytes 0xF0 and 0x0F are shown as their sixteen bits in order, first byte first.
    EXPECT_EQ(d.edit("edtSetLED1Cadence")->text(), "1111000000001111");
    EXPECT_EQ(d.edit("edtSetRepeat")->text(), "2");
    // The alert time scales with the shown time: 5 gives 0.80 seconds, and a shown 25 gives 4.00.
    EXPECT_EQ(d.find<QLabel>("lblSetAlerttime")->text(), "    0.80 Sec.");
    for (auto [name, length] : {std::pair{"edtSetTime", 2}, std::pair{"edtSetLED1Cadence", 16},
                                std::pair{"edtSetLED2Cadence", 16}, std::pair{"edtSetRepeat", 2}})
        EXPECT_EQ(d.edit(name)->maxLength(), length) << name;
    EXPECT_EQ(d.find<QComboBox>("cboSetVoiceSegment")->currentText(), "Voice Segment#3");
    EXPECT_EQ(d.find<QComboBox>("cboSetVoiceSegment")->count(), 10);
    EXPECT_FALSE(d.find<QCheckBox>("chkExtendID3")->isChecked());
    EXPECT_FALSE(d.find<QComboBox>("cboExtendIDfunction3")->isEnabled());
    EXPECT_EQ(d.find<QComboBox>("cboExtendIDfunctionA")->currentText(), "Search Alert");
    EXPECT_EQ(d.find<QComboBox>("cboExtendIDfunction0")->count(), 12);
    EXPECT_EQ(d.find<QLabel>("lblExtendIDB")->text(), "?B");
    EXPECT_EQ(d.find<QCheckBox>("chkExtendIDB")->text(), "ON");
    EXPECT_EQ(d.find<QPushButton>("btnExit")->text(), "F10 Exit");
    // Opening focuses the time edit, so the hint line describes that field.
    EXPECT_EQ(QApplication::focusWidget(), d.edit("edtSetTime"));
    EXPECT_EQ(d.find<QLabel>("lblSetHelp")->text(),
              "Enter the pager Time for Set C (Numeric, 1-99)");
    EXPECT_EQ(d.dialog.size(), QSize(560, 494));
    d.dialog.done(0);
}

// The original's client area holds everything: with either group shown or hidden, every visible
// text has the room it needs inside the dialog, and the widest hint fits its two lines.
TEST(TFormEditor, EverythingFitsTheOriginalClientArea) {
    // All four combinations of shown and hidden groups must keep the same fixed size.
    for (const bool extendId : {true, false})
        for (const bool voice : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "Extend ID " << extendId << ", voice " << voice);
            SetDialog d;
            d.show(extendId, voice);
            EXPECT_EQ(d.dialog.size(), QSize(560, 494));
            // LED1 Cadence is focused to get the widest hint, which has to wrap onto two lines.
            d.edit("edtSetLED1Cadence")->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            auto* hint = d.find<QLabel>("lblSetHelp");
            ASSERT_TRUE(hint->text().startsWith("Enter the pager LED1 Cadence"));
            // heightForWidth gives the height the wrapped hint needs at its actual width.
            EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
            int checked = 0;
            for (QWidget* c : d.dialog.findChildren<QWidget*>()) {
                if (!c->isVisible())
                    continue;
                QString text;
                // Word-wrapped labels are skipped here, because their size hint does not describe
                // the wrapped height; the hint label is checked above instead.
                if (auto* label = qobject_cast<QLabel*>(c); label && !label->wordWrap())
                    text = label->text();
                else if (auto* button = qobject_cast<QAbstractButton*>(c))
                    text = button->text();
                else if (auto* group = qobject_cast<QGroupBox*>(c))
                    text = group->title();
                else if (qobject_cast<QComboBox*>(c) || qobject_cast<QLineEdit*>(c))
                    text = c->objectName();
                else
                    continue;
                ++checked;
                // Line edits are measured by their minimum size, since their size hint asks for
                // more width than the short fields need.
                const QSize need = qobject_cast<QLineEdit*>(c) ? c->minimumSize() : c->sizeHint();
                EXPECT_GE(c->width(), need.width()) << text.toStdString();
                EXPECT_GE(c->height(), need.height()) << text.toStdString();
                const QRect r(c->mapTo(&d.dialog, QPoint(0, 0)), c->size());
                // Each checked widget, mapped into dialog coordinates, must lie wholly inside the
                // dialog.
                EXPECT_TRUE(d.dialog.rect().contains(r)) << text.toStdString();
            }
            // The Extend ID group adds many checkboxes, lists and labels, hence the higher floor
            // when it is shown.
            EXPECT_GT(checked, extendId ? 60 : 12);
            // The cadence edits show all sixteen digits.
            for (const char* name : {"edtSetLED1Cadence", "edtSetLED2Cadence"}) {
                QLineEdit* e = d.edit(name);
                // The 12 pixels are added on top of the text's advance so that all sixteen digits
                // show.
                EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(e->text()) + 12) << name;
            }
            d.dialog.done(0);
        }
}

// Every opening puts the dialog in the same place, centred on the screen.
TEST(TFormEditor, EveryOpeningIsCentredAlike) {
    SetDialog d;
    QRect first;
    const auto guard = closeModalsLater();
    for (int opening = 0; opening < 2; ++opening) {
        // Set up before openSet, because openSet does not return until done(0) is called from
        // inside the modal loop.
        whenModal(&d.dialog, [&] {
            const QRect g = d.dialog.geometry();
            if (opening == 0)
                first = g;
            else
                EXPECT_EQ(g, first);
            const QPoint screenCentre = d.dialog.screen()->geometry().center();
            // A tolerance of 2 pixels allows for rounding when halving odd sizes.
            EXPECT_LE((g.center() - screenCentre).manhattanLength(), 2)
                << g.center().x() << "," << g.center().y();
            d.dialog.done(0);
        });
        d.dialog.openSet(kCodeC, true, true, false);
    }
}

TEST(TFormEditor, GroupsAndStayOn) {
    SetDialog d;
    d.show(false, false, true);
    EXPECT_TRUE(d.find<QWidget>("gpbExtendID")->isHidden());
    EXPECT_TRUE(d.find<QWidget>("gpbSetVoiceSegment")->isHidden());
    // With stayOn the repeat count is disabled and the alert time label reads "Stay on" instead of
    // seconds.
    EXPECT_FALSE(d.edit("edtSetRepeat")->isEnabled());
    EXPECT_EQ(d.find<QLabel>("lblSetAlerttime")->text(), "   Stay on");
    d.dialog.setLedFlashStayOn(false);
    EXPECT_TRUE(d.edit("edtSetRepeat")->isEnabled());
    EXPECT_EQ(d.find<QLabel>("lblSetAlerttime")->text(), "    0.80 Sec.");
    d.dialog.done(0);
    // A second load on the same dialog must show the groups again, so hiding does not stick
    // between openings.
    d.show(true, true, false);
    EXPECT_FALSE(d.find<QWidget>("gpbExtendID")->isHidden());
    EXPECT_FALSE(d.find<QWidget>("gpbSetVoiceSegment")->isHidden());
    d.dialog.done(0);
}

TEST(TFormEditor, EditsFilterKeysAndPastes) {
    SetDialog d;
    d.show();
    QLineEdit* time = d.edit("edtSetTime");
    // Non-digits are dropped, and the maxLength of 2 stops the final 0, leaving "19".
    QTest::keyClicks(time, "a1.9x0"); // the first digit replaces the selected text
    EXPECT_EQ(time->text(), "19");
    QString pasted = "1x";
    int pos = 0;
    // A paste is checked by the same validator, and any non-digit makes it Invalid rather than
    // being stripped.
    EXPECT_EQ(time->validator()->validate(pasted, pos), QValidator::Invalid);
    QLineEdit* led = d.edit("edtSetLED1Cadence");
    led->setFocus();
    led->selectAll();
    // The 2 is rejected and the other four digits are kept.
    QTest::keyClicks(led, "10201");
    EXPECT_EQ(led->text(), "1001");
    d.dialog.done(0);
}

TEST(TFormEditor, EnterRunsTheRule) {
    SetDialog d;
    d.show();
    QLineEdit* time = d.edit("edtSetTime");
    // The "0" replaces the selected "5".
    QTest::keyClicks(time, "0");
    QTest::keyClick(time, Qt::Key_Return);
    // Out of range: the box is shown, the edit falls back to 1 and the stored byte to 0.
    EXPECT_EQ(time->text(), "1");
    EXPECT_EQ(d.at(1), 0);
    EXPECT_EQ(d.prompter.boxes, std::vector{kTimeBox});
    EXPECT_TRUE(d.dialog.isVisible()); // Enter closes nothing
    EXPECT_EQ(QApplication::focusWidget(), time);
    time->selectAll();
    QTest::keyClicks(time, "25");
    QTest::keyClick(time, Qt::Key_Return);
    // Stored as the shown value minus one.
    EXPECT_EQ(d.at(1), 24);
    EXPECT_EQ(d.find<QLabel>("lblSetAlerttime")->text(), "    4.00 Sec.");
    QTest::keyClick(time, Qt::Key_Escape); // no cancel
    EXPECT_TRUE(d.dialog.isVisible());
    d.dialog.done(0);
}

TEST(TFormEditor, LeavingABadCadenceReturnsTheFocus) {
    SetDialog d;
    d.show();
    QLineEdit* led = d.edit("edtSetLED2Cadence");
    led->setFocus(Qt::TabFocusReason);
    // Focusing the LED2 edit records it as the last set field, number 3.
    EXPECT_EQ(d.model.lastSetField(), 3);
    QTest::keyClicks(led, "101");
    d.find<QCheckBox>("chkExtendID0")->setFocus(Qt::TabFocusReason);
    // The focus is handed back asynchronously after the box, so QTRY_COMPARE polls until it
    // arrives.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(led));
    EXPECT_EQ(d.prompter.boxes, std::vector{kCadenceBox});
    EXPECT_EQ(led->text(), "0101010101010101");
    // The reset pattern 0101010101010101 is stored as 0x55 in both bytes.
    EXPECT_EQ(d.at(4), 0x55);
    EXPECT_EQ(d.at(5), 0x55);
    EXPECT_EQ(d.model.lastSetField(), 3);
    d.dialog.done(0);
    // Closing afterwards finds a valid cadence, so no second box appears.
    EXPECT_EQ(d.prompter.boxes.size(), 1u);
}

TEST(TFormEditor, EveryWayOfClosingValidatesTheLastField) {
    enum Closer { F10Key, ExitButton, CloseBox };
    for (Closer closer : {F10Key, ExitButton, CloseBox}) {
        // A valid time and an out-of-range one, each tried with every way of closing.
        for (auto [typed, stored, boxes] : {std::tuple{"7", u8(6), std::vector<MessageBox>{}},
                                            std::tuple{"0", u8(0), std::vector{kTimeBox}}}) {
            SetDialog d;
            d.show();
            QTest::keyClicks(d.edit("edtSetTime"), typed);
            // Typing alone stores nothing; the byte still holds the loaded 4 until the field is
            // validated.
            EXPECT_EQ(d.at(1), 4);
            switch (closer) {
            case F10Key:
                QTest::keyClick(d.edit("edtSetTime"), Qt::Key_F10);
                break;
            case ExitButton:
                QTest::mouseClick(d.find<QPushButton>("btnExit"), Qt::LeftButton);
                break;
            case CloseBox:
                d.dialog.close();
                break;
            }
            EXPECT_FALSE(d.dialog.isVisible()) << closer;
            EXPECT_EQ(d.at(1), stored) << closer << " " << typed;
            EXPECT_EQ(d.prompter.boxes, boxes) << closer << " " << typed;
            // Each closing also ends the model's session.
            EXPECT_FALSE(d.model.isOpen());
        }
    }
}

TEST(TFormEditor, CheckBoxesAndLists) {
    SetDialog d;
    d.show();
    auto* check = d.find<QCheckBox>("chkExtendID3");
    auto* list = d.find<QComboBox>("cboExtendIDfunction3");
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    // Space sets the top bit of the entry's byte, 0x05 to 0x85, and enables its function list.
    EXPECT_EQ(d.at(7 + 3), 0x85);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(list->currentText(), "Alert X16");
    EXPECT_EQ(d.find<QLabel>("lblSetHelp")->text(), "Enable the Extend ID function on the pager");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up); // the entry above: "Alert X4"
    EXPECT_EQ(list->currentText(), "Alert X4");
    // Choosing from the list changes only the low bits, keeping the enable bit: 0x84.
    EXPECT_EQ(d.at(7 + 3), 0x84);
    EXPECT_EQ(d.find<QLabel>("lblSetHelp")->text(),
              "Set the pager Extend ID3 function for Set C to Alert X4");
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    // Unchecking clears just the top bit, so the chosen function 0x04 is kept.
    EXPECT_EQ(d.at(7 + 3), 0x04);
    EXPECT_FALSE(list->isEnabled());
    auto* voice = d.find<QComboBox>("cboSetVoiceSegment");
    voice->setFocus();
    QTest::keyClick(voice, Qt::Key_End);
    // End picks the last of the ten segments, stored as 10.
    EXPECT_EQ(d.at(0), 10);
    d.dialog.done(0);
}

TEST(TFormEditor, HelpShowsTheOneSetText) {
    SetDialog d;
    d.show();
    // F1 from a field and the Help button both give the one Set help text, whichever field has
    // focus.
    QTest::keyClick(d.edit("edtSetLED1Cadence"), Qt::Key_F1);
    QTest::mouseClick(d.find<QPushButton>("btnHelp"), Qt::LeftButton);
    ASSERT_EQ(d.helpShown.size(), 2u);
    EXPECT_EQ(d.helpShown[0], setDialogHelpText());
    EXPECT_EQ(d.helpShown[1], setDialogHelpText());
    d.dialog.done(0);
}

TEST(TFormEditor, OpenSetIsModalAndHelpGoesToTheHelpWindow) {
    SetDialog d;
    TFormHelp help;
    // With a help window set and no presenter replacement in effect for it, F1 opens that window
    // modally on top of the dialog.
    d.dialog.setHelpWindow(&help);
    QString helpText;
    bool wasModal = false;
    const auto guard = closeModalsLater();
    // The nesting follows the modal stack: the dialog opens, F1 opens help, Escape closes help,
    // then F10 closes the dialog and openSet returns.
    whenModal(&d.dialog, [&] {
        wasModal = true;
        whenModal(&help, [&] {
            helpText = help.text();
            QTest::keyClick(&help, Qt::Key_Escape);
            // The offscreen platform does not hand the activation back by itself.
            d.dialog.activateWindow();
            whenModal(&d.dialog, [&] { QTest::keyClick(&d.dialog, Qt::Key_F10); });
        });
        QTest::keyClick(&d.dialog, Qt::Key_F1);
    });
    d.dialog.openSet(kCodeC, true, true, false);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(helpText.toStdString(), setDialogHelpText());
    // The help window empties its text once closed, which is why the text is captured while it is
    // open.
    EXPECT_TRUE(help.text().isEmpty());
    EXPECT_FALSE(d.dialog.isVisible());
}

TEST(TFormHelp, ShowsTheTextModallyAndEmptiesItAfterwards) {
    QWidget main;
    main.setGeometry(100, 80, 700, 500);
    main.show();
    TFormHelp help(&main);
    // Topic 35 of the Standard page, a short text containing angle brackets.
    const std::string text = helpText(findHelpTopic(HelpPage::Standard, 35)->lines);
    QString shown;
    bool modal = false;
    QPoint centre;
    bool fixedPitch = false;
    bool scrollBarShown = true;
    QColor background;
    const auto guard = closeModalsLater();
    // Everything is read while the window is modal, because showText only returns after it closes
    // and empties it.
    whenModal(&help, [&] {
        modal = QApplication::activeModalWidget() == &help;
        shown = help.text();
        centre = help.frameGeometry().center();
        auto* rich = help.findChild<QTextEdit*>("RichEditHelp");
        fixedPitch = rich && rich->isReadOnly() && QFontInfo(rich->font()).fixedPitch();
        // A short topic shows no scroll bar, on a text box's usual background.
        scrollBarShown = rich && rich->verticalScrollBar()->isVisible();
        background = rich ? rich->palette().color(QPalette::Base) : QColor();
        QTest::keyClick(&help, Qt::Key_Escape);
    });
    help.showText(text);
    EXPECT_TRUE(modal);
    EXPECT_EQ(help.windowTitle(), "Help");
    EXPECT_EQ(shown.toStdString(), text); // "<Time-5ms>" is text, not markup
    EXPECT_TRUE(fixedPitch);
    EXPECT_FALSE(scrollBarShown);
    EXPECT_EQ(background, QApplication::palette().color(QPalette::Base));
    // The window is centred on its parent within 2 pixels, not on the screen.
    EXPECT_LE((centre - main.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(help.text().isEmpty());
    EXPECT_FALSE(help.isVisible());
}

// A main window with one field and "F1 Help", the three focus codes and the driver.
struct MainWindow {
    // The window must come first: the edit, the button and help are parented to it, and the driver
    // is given pointers into it.
    QWidget window;
    QLineEdit* edtCodeC = new QLineEdit(&window);
    QPushButton* btnF1Help = new QPushButton("F1 Help", &window);
    TFormHelp help{&window};
    // The driver holds these codes by reference, so the tests set and read them here: it clears
    // field1 to -1 after answering through the button.
    int field1 = 34, field2 = -1, command = -1;
    MainHelpDriver driver{&window, btnF1Help, &help, field1, field2, command, [] { return 0; }};
    std::vector<std::string> shown;

    explicit MainWindow(bool record = true) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edtCodeC);
        layout->addWidget(btnF1Help);
        // Without a presenter the driver opens the help window, which the voice box test relies
        // on.
        if (record)
            driver.setPresenter([this](const std::string& text) { shown.push_back(text); });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edtCodeC->setFocus();
    }
};

TEST(MainHelpDriver, KeyAndButtonOnTheMainWindow) {
    const std::string code = helpText(findHelpTopic(HelpPage::Address, 34)->lines);
    {
        // F1 in edtCodeC shows "Code"; Tab onto "F1 Help", half a second, Space: nothing.
        MainWindow w;
        w.driver.helpKey();
        EXPECT_EQ(w.shown, std::vector{code});
        QTest::keyClick(w.edtCodeC, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w.btnF1Help);
        // Tabbing onto the button starts the 200 ms timer that counts how long focus stays there.
        EXPECT_TRUE(w.driver.tmrTime().isActive());
        EXPECT_EQ(w.driver.tmrTime().interval(), 200);
        QTRY_VERIFY_WITH_TIMEOUT(w.driver.state().focusTicks() >= 2, 5000);
        QTest::keyClick(w.btnF1Help, Qt::Key_Space);
        EXPECT_EQ(w.shown.size(), 1u);
        EXPECT_FALSE(w.driver.tmrTime().isActive());
        // The codes are cleared after the first answer, so the later Space has nothing to show.
        EXPECT_EQ(w.field1, -1);
    }
    {
        // A click straight from the field still answers for it, then clears the codes.
        MainWindow w;
        QTest::mouseClick(w.btnF1Help, Qt::LeftButton);
        EXPECT_EQ(w.shown, std::vector{code});
        EXPECT_EQ(w.field1, -1);
        w.driver.helpKey();
        // The key finds the cleared codes and shows nothing more.
        EXPECT_EQ(w.shown.size(), 1u);
        // Leaving the button stops the timer.
        w.edtCodeC->setFocus(Qt::TabFocusReason);
        EXPECT_FALSE(w.driver.tmrTime().isActive());
        EXPECT_EQ(w.driver.state().focusTicks(), 0);
    }
}

TEST(MainHelpDriver, VoiceBoxOpensAnEmptyHelpWindow) {
    MainWindow w(false);
    // Field code 19 opens the help window with no text.
    w.field1 = 19; // chkVoice1
    bool opened = false;
    QString text = "unset";
    const auto guard = closeModalsLater();
    whenModal(&w.help, [&] {
        opened = true;
        text = w.help.text();
        QTest::keyClick(&w.help, Qt::Key_Escape);
    });
    w.driver.helpKey();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(w.field1, 19); // the key keeps the codes
}

} // namespace

int main(int argc, char** argv) {
    // Defaults to offscreen so the tests run without a display, while still honouring a platform
    // set in the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before any test builds a widget.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
