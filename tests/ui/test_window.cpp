// The real main window, offscreen, driven with QTest: keys, focus, menus and commands reach the
// editor model and the core, and the window shows what they say.

#include "TarnholmVersion.h"
#include "WindowFixture.h"

#include "ui/dialogs/TFormEditor.h"
#include "ui/dialogs/TFormHelp.h"

#include "codeplug/DefaultCodeplug.h"
#include "files/CodeplugFile.h"
#include "files/LoadSave.h"
#include "link/PortNames.h"

#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using namespace tarnholm;
using namespace tarnholm::test;
namespace fs = std::filesystem;

namespace {

// These texts are compared exactly, double spaces included.
const char* const kReadOk = "Codeplug  has  been  Read!";
const char* const kProgrammed = "Codeplug  Programmed  Successfully!";

// A codeplug file as this program saves it, with the given version digits.
std::string codeplugFileText(const std::string& stamp, int codeATime = 3) {
    // The image and editor state are filled the way the program starts, so the written text has
    // the same form as a file saved by the window.
    CodeplugImage image = defaultCodeplug();
    EditorState state;
    startFromDefault(image, state);
    // The alert time is stored as the shown value minus one, so a codeATime of 7 is saved as 6 and
    // shows as "7" after loading.
    image.setByte(CodeplugImage::codeRecord(0) + rec::AlertTime, u8(codeATime - 1));
    image.setCodeplugStamp(stamp);
    FileBuffers buffers;
    RecordingPrompter prompter;
    writeCodeplugText(image, state, buffers, prompter);
    return buffers.text;
}

int pageOf(const WindowFixture& f) {
    // The index of the current tab in PCAll is the page number the tests compare: 0 or 1.
    return qobject_cast<QTabWidget*>(f.w("PCAll"))->currentIndex();
}

} // namespace

TEST(Window, StartUpShowsTheDefaultCodeplugWithSavingAndProgrammingOff) {
    WindowFixture f;
    TFormUI& w = f.start();
    EXPECT_EQ(w.windowTitle(), "Vexara-Tarnholm-POCSAG-R010209-2015/03/23 (Customer Version)");
    // The window is fixed at 791 × 581: since minimum and maximum size are equal, it cannot be
    // resized.
    EXPECT_EQ(w.size(), QSize(791, 581));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    const QRect screen = w.screen()->geometry();
    // The window is centred on its screen using integer division, so an odd leftover pixel goes to
    // the right and to the bottom.
    EXPECT_EQ(w.x(), screen.x() + (screen.width() - w.width()) / 2);
    EXPECT_EQ(w.y(), screen.y() + (screen.height() - w.height()) / 2);
    EXPECT_EQ(f.label("lblCodeplug_Version"), "R010209");
    EXPECT_EQ(f.label("lblCodeplugVersion"), "Codeplug Version:");
    EXPECT_FALSE(f.w("lblFireware_Version")->isVisible());
    // Saving and programming stay off until a codeplug has been read or loaded.
    for (const char* a : {"Save1", "Write1", "ToolButton2Action", "ToolButton4Action"})
        EXPECT_FALSE(f.action(a)->isEnabled()) << a;
    for (const char* b : {"btnF4Program", "btnF7SaveAs", "ToolButton2", "ToolButton4"})
        EXPECT_FALSE(f.w(b)->isEnabled()) << b;
    for (const char* b : {"btnF3Read", "btnF8Load", "ToolButton1", "ToolButton3"})
        EXPECT_TRUE(f.w(b)->isEnabled()) << b;
    // Every control of the table exists under its own name; the standard window shows the ones
    // not marked hidden on page 0 and the F-key row.
    for (const FieldRow& row : fieldTable()) {
        QWidget* c = f.w(row.name);
        ASSERT_NE(c, nullptr) << row.name;
        // Controls on page 1 sit on the tab that is not shown, so only page-0 controls are checked
        // for visibility.
        if (row.page != 1) {
            EXPECT_EQ(c->isVisible(), !row.hidden) << row.name;
        }
    }
    EXPECT_EQ(f.text("edtCodeA"), QString::fromStdString(w.model().text("edtCodeA")));
    EXPECT_EQ(f.text("edtFrequency"), QString::fromStdString(w.model().text("edtFrequency")));
    // The frequency field must hold text, so the comparison with the model is not trivially true
    // between two empty strings.
    EXPECT_FALSE(f.text("edtFrequency").isEmpty());
    EXPECT_EQ(f.focused(), "edtFrequency");
    EXPECT_EQ(f.hint(), QString::fromStdString(w.model().hintLine()));
    EXPECT_TRUE(f.hint().startsWith("Enter the Frequency of the pager receiver"));
    EXPECT_TRUE(f.prompter.boxes.empty());

    // F7, the save tool button and F4 do nothing while disabled.
    f.key(Qt::Key_F7);
    // F4 goes through the same path as the button, so neither a key nor a click may start
    // programming while it is disabled.
    f.key(Qt::Key_F4);
    qobject_cast<QPushButton*>(f.w("btnF4Program"))->click();
    // No save dialog was asked for and no byte reached the pager.
    EXPECT_TRUE(f.boxesAtSave.empty());
    EXPECT_TRUE(f.pager.exchanges().empty());
}

TEST(Window, TypingGoesThroughTheModelsFiltersAndLengths) {
    struct Case {
        const char* control;
        const char* keys;
        // A null expected value means the keys must leave the text exactly as it was before
        // typing.
        const char* expected; // after a fresh focus (the text is selected, the first key replaces)
    } cases[] = {
        {"edtTime1", "a", nullptr}, // nothing reaches the text
        {"edtTime1", "5x7", "57"},           {"edtTime1", "123", "12"},
        {"edtCadence1", "2", nullptr},       {"edtCadence1", "1012101010", "10110101"},
        {"edtCodeA", "12345678", "1234567"}, {"edtFrequency", "152.5a", "152.5"},
        {"edtRepeatcount2", "9", "9"},
    };
    // Each case gets a fresh window, so no earlier typing or rule box affects it.
    for (const Case& c : cases) {
        WindowFixture f;
        TFormUI& w = f.start();
        f.focus(c.control);
        const QString before = f.text(c.control);
        f.type(c.control, c.keys);
        // "5x7" shows the character filter (the x is dropped), "123" shows the length limit of
        // two, and "1012101010" keeps only eight of its 0s and 1s.
        EXPECT_EQ(f.text(c.control), c.expected ? QString(c.expected) : before)
            << c.control << " " << c.keys;
        // The control and the editor model must hold the same text after every key.
        EXPECT_EQ(f.text(c.control).toStdString(), w.model().text(c.control)) << c.control;
        // Backspace goes to the model too.
        if (c.expected) {
            f.key(Qt::Key_Backspace);
            // Backspace must shorten the text by exactly one character, both in the control and in
            // the model.
            EXPECT_EQ(f.text(c.control), QString(c.expected).chopped(1)) << c.control;
        }
    }
}

TEST(Window, EnterAndTabRunTheRulesAndTheFocusComesBack) {
    WindowFixture f;
    TFormUI& w = f.start();
    // Enter: a time of 0 is repaired with its box; the focus stays.
    f.focus("edtTime1");
    f.type("edtTime1", "0");
    // Enter runs the field's rule, which repairs the time of 0 to 1 and shows one box about it.
    f.key(Qt::Key_Return);
    ASSERT_EQ(f.prompter.boxes.size(), 1u);
    EXPECT_NE(f.prompter.boxes[0].text.find("Invalid Time"), std::string::npos);
    EXPECT_EQ(f.text("edtTime1"), "1");
    EXPECT_EQ(f.focused(), "edtTime1");
    // The repaired time of 1 is stored as 0, following the minus-one rule.
    EXPECT_EQ(w.image().alertTimeByte(0), 0);

    // Tab out of a short cadence: the cadence box, the reset value, and the focus back.
    f.focus("edtCadence1");
    // "101" is shorter than the eight digits a cadence needs.
    f.type("edtCadence1", "101");
    f.key(Qt::Key_Tab);
    ASSERT_EQ(f.prompter.boxes.size(), 2u);
    EXPECT_EQ(f.prompter.boxes[1].caption, "Wrong cadence pattern");
    // The rule resets the field to the pattern 01010101 and keeps the focus on it.
    EXPECT_EQ(f.text("edtCadence1"), "01010101");
    EXPECT_EQ(f.focused(), "edtCadence1");
    EXPECT_EQ(w.model().focus(), "edtCadence1");

    // While a real box is open the focus wanders and comes back to where Tab had sent it; the
    // rule's focus still wins once the box is gone.
    f.type("edtCadence1", "11");
    // The hook moves the focus twice while the box is open, as a real box would take the focus
    // away.
    f.prompter.onShow = [&](const MessageBox&) {
        f.w("edtTime1")->setFocus(Qt::OtherFocusReason);
        f.w("edtRepeatcount1")->setFocus(Qt::OtherFocusReason);
    };
    f.key(Qt::Key_Tab);
    // The hook is cleared so the following boxes run without moving the focus.
    f.prompter.onShow = nullptr;
    f.settle();
    ASSERT_EQ(f.prompter.boxes.size(), 3u);
    EXPECT_EQ(f.focused(), "edtCadence1");
    EXPECT_EQ(w.model().focus(), "edtCadence1");

    // A good value moves on without a box.
    f.type("edtCadence1", "11001100");
    f.key(Qt::Key_Tab);
    EXPECT_EQ(f.prompter.boxes.size(), 3u);
    EXPECT_EQ(f.focused(), "edtRepeatcount1");
    // A valid pattern is stored as a byte: 11001100 in binary is 0xCC.
    EXPECT_EQ(w.image().alertCadence(0), 0xCC);
}

TEST(Window, TheHintLineFollowsTheFocus) {
    WindowFixture f;
    f.start();
    f.focus("edtTime1");
    EXPECT_EQ(f.hint(), "Enter the pager Time for Code A (Numeric, 1-99)");
    f.key(Qt::Key_Tab);
    EXPECT_EQ(f.focused(), "edtCadence1");
    EXPECT_EQ(f.hint(), "Enter the pager Cadence for Code A (Numeric, 00,000,000-11,111,111)");
    f.focus("chkVIB1");
    EXPECT_EQ(f.hint(), "Enable vibrate Alert for Code A");
    f.focus("chkSecondAddress");
    EXPECT_EQ(f.hint(), "Activate the second code in the pager");
    f.focus("btnF8Load");
    EXPECT_EQ(f.hint(), "Load a pager personality from disk");
    f.focus("btnF1Help");
    // The help button has no hint, so the hint line is cleared.
    EXPECT_EQ(f.hint(), "");
    f.focus("btnF10Exit");
    EXPECT_EQ(f.hint(), "Exit the programmer");
    // Focus on the tab bar also leaves the hint line empty.
    qobject_cast<QTabWidget*>(f.w("PCAll"))->tabBar()->setFocus(Qt::TabFocusReason);
    f.settle();
    EXPECT_EQ(f.hint(), "");
    // A control of the other page switches the page.
    f.focus("edtPowerLEDON");
    f.settle();
    // Focusing a control of page 1 switches the tab widget to that page.
    EXPECT_EQ(pageOf(f), 1);
    EXPECT_EQ(f.hint(), "Enter the pager Standby Power LED ON (Numeric, 1-30)");
}

TEST(Window, KeysAndShortcutsIncludingTheHiddenMenus) {
    WindowFixture f;
    TFormUI& w = f.start();
    // Page Up three times from page 0: 1, 0, 1; Page Down toggles too.
    std::vector<int> pages;
    for (int i = 0; i < 3; ++i) {
        // Page Up switches to the other page, so three presses from page 0 give 1, 0, 1.
        f.key(Qt::Key_PageUp);
        pages.push_back(pageOf(f));
    }
    EXPECT_EQ(pages, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(w.model().activePage(), 1);
    // Switching pages puts the focus on the first control of the new page.
    EXPECT_EQ(f.focused(), "chkOutofRangeIndicator");
    f.key(Qt::Key_PageDown);
    EXPECT_EQ(pageOf(f), 0);
    EXPECT_EQ(f.focused(), "edtFrequency");
    f.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(pageOf(f), 1);
    // Ctrl+A reaches the window even though a line edit would take it as select-all.
    f.key(Qt::Key_A, Qt::ControlModifier); // even with an edit holding the focus
    EXPECT_EQ(pageOf(f), 0);

    QSignalSpy help(&w, &TFormUI::helpRequested);
    {
        const auto guard = closeModalsLater();
        // The help window opens with exec(), so its closing key has to be set up before F1 blocks;
        // the guard closes it after five seconds if Escape never arrives.
        whenModal(w.helpWindow(), [&] { QTest::keyClick(w.helpWindow(), Qt::Key_Escape); });
        f.key(Qt::Key_F1);
    }
    EXPECT_EQ(help.count(), 1);
    QApplication::setActiveWindow(&w); // offscreen does not hand the activation back by itself

    // No file name is queued, so the open dialog is asked once and answers Cancel.
    f.key(Qt::Key_F8);
    EXPECT_EQ(f.boxesAtOpen.size(), 1u);
    f.key(Qt::Key_F3);
    // F3 starts a read, which begins with one version exchange.
    EXPECT_EQ(f.pager.countOf(sim::Exchange::Version), 1);
    EXPECT_EQ(f.boxTexts(), std::vector<std::string>{kReadOk});

    QSignalSpy set(&w, &TFormUI::setDialogRequested);
    {
        const auto guard = closeModalsLater();
        // F10 closes the set dialog, just as it closes the main window below.
        whenModal(w.setDialog(), [&] { QTest::keyClick(w.setDialog(), Qt::Key_F10); });
        qobject_cast<QPushButton*>(f.w("btnSet1"))->click();
        f.settle();
    }
    ASSERT_EQ(set.count(), 1);
    // The signal's first argument for btnSet1 is 0.
    EXPECT_EQ(set.at(0).at(0).toInt(), 0);
    QApplication::setActiveWindow(&w);

    f.key(Qt::Key_F10);
    EXPECT_FALSE(w.isVisible());
}

TEST(Window, LoadEnablesSavingAndProgrammingAndShowsTheFilesVersion) {
    WindowFixture f;
    TFormUI& w = f.start();
    // The file carries the stamp 010200 and a time of 7, so both the label and the field show that
    // the file was loaded.
    f.writeFile("good.Dat", codeplugFileText("010200", 7));
    f.openNames.push_back(f.path("good.Dat"));
    f.key(Qt::Key_F8);
    // A load that succeeds shows no box; if a box does appear, its text is printed with the
    // failure.
    EXPECT_TRUE(f.prompter.boxes.empty()) << f.prompter.boxes[0].text;
    EXPECT_EQ(f.label("lblCodeplug_Version"), "R010200");
    EXPECT_EQ(f.text("edtTime1"), "7");
    for (const char* b : {"btnF4Program", "btnF7SaveAs", "ToolButton2", "ToolButton4"})
        EXPECT_TRUE(f.w(b)->isEnabled()) << b;

    // Save as "again" (no extension): the name becomes again.dat and the label R010209.
    f.saveNames.push_back(f.path("again"));
    // The queued name has no extension, so ".dat" is added to it, and saving stamps the program's
    // own version, R010209.
    f.key(Qt::Key_F7);
    EXPECT_TRUE(fs::exists(f.path("again.dat")));
    EXPECT_EQ(f.label("lblCodeplug_Version"), "R010209");
    // Saving over it asks; No asks for another name, and Cancel writes nothing more.
    f.prompter.script = {Answer::No};
    f.saveNames.push_back(f.path("again.dat"));
    // The name already exists, so a warning box asks first with No as its default. After No the
    // save dialog is asked again, finds no name left and cancels; this makes three save dialogs in
    // all.
    f.key(Qt::Key_F7);
    ASSERT_EQ(f.prompter.boxes.size(), 1u);
    EXPECT_EQ(f.prompter.boxes[0].caption, "Save As - Warning");
    EXPECT_EQ(f.prompter.boxes[0].defaultAnswer, Answer::No);
    EXPECT_EQ(f.boxesAtSave.size(), 3u);
    EXPECT_FALSE(fs::exists(f.path("again.dat.bak")));
    // Yes keeps the old file as .bak.
    f.prompter.script = {Answer::No, Answer::Yes};
    f.saveNames.push_back(f.path("again.dat"));
    qobject_cast<QPushButton*>(f.w("btnF7SaveAs"))->click();
    f.settle();
    // Once the overwrite is accepted, the old file is kept beside the new one as again.dat.bak.
    EXPECT_TRUE(fs::exists(f.path("again.dat.bak")));
    EXPECT_EQ(w.state().currentCommand, 3);
}

TEST(Window, F8LoadSkipsThePendingFieldWhileTheToolBarLoadCommitsIt) {
    WindowFixture f;
    f.start();
    // An unfinished time of 0 in edtTime1.
    f.focus("edtTime1");
    f.type("edtTime1", "0");
    // The F8 button opens the file dialog without running the rule of the field being edited.
    qobject_cast<QPushButton*>(f.w("btnF8Load"))->click();
    f.settle();
    ASSERT_EQ(f.boxesAtOpen.size(), 1u);
    EXPECT_EQ(f.boxesAtOpen[0], 0u); // the dialog came without the time rule's box
    EXPECT_TRUE(f.prompter.boxes.empty());

    f.focus("edtTime1");
    f.type("edtTime1", "0");
    // The tool-bar load first runs the rule of the field being edited, so the time box is counted
    // before the dialog is asked.
    qobject_cast<QToolButton*>(f.w("ToolButton1"))->click();
    f.settle();
    ASSERT_EQ(f.boxesAtOpen.size(), 2u);
    EXPECT_EQ(f.boxesAtOpen[1], 1u); // the rule ran first
    EXPECT_NE(f.prompter.boxes[0].text.find("Invalid Time"), std::string::npos);

    // A rejecting rule stops the tool-bar command: no dialog at all.
    f.focus("edtCadence1");
    f.type("edtCadence1", "1");
    // A cadence of "1" fails its rule, so the tool-bar command stops before the open dialog and
    // the focus stays on the cadence field.
    qobject_cast<QToolButton*>(f.w("ToolButton1"))->click();
    f.settle();
    EXPECT_EQ(f.boxesAtOpen.size(), 2u);
    EXPECT_EQ(f.focused(), "edtCadence1");
}

TEST(Window, AFailedLoadChangesNothing) {
    WindowFixture f;
    TFormUI& w = f.start();
    const CodeplugImage before = w.image();
    const QString time = f.text("edtTime1");
    // The file starts with a valid-looking first record but goes on with text that is no codeplug.
    f.writeFile("bad.Dat", "S00600004844521B\r\nnot a codeplug\r\n");
    f.openNames.push_back(f.path("bad.Dat"));
    f.openNames.push_back(f.path("missing.Dat"));
    f.key(Qt::Key_F8);
    f.key(Qt::Key_F8);
    // Both the broken file and the missing file give exactly one box each.
    EXPECT_EQ(f.prompter.boxes.size(), 2u);
    // The image must be identical byte for byte, so a failed load may not leave anything half
    // applied.
    EXPECT_TRUE(std::equal(before.data(), before.data() + kImageSize, w.image().data()));
    EXPECT_EQ(f.text("edtTime1"), time);
    EXPECT_EQ(f.label("lblCodeplug_Version"), "R010209");
    // Saving stays off, because only a successful load turns it on.
    EXPECT_FALSE(f.w("btnF7SaveAs")->isEnabled());
    EXPECT_FALSE(f.action("Save1")->isEnabled());
}

TEST(Window, SettingsFileAndPortMenu) {
    struct Case {
        const char* file; // nullptr: no file
        int shown;
        int checked; // 0: none of the shown items
        const char* device;
        const char* display;
        const char* after; // the file afterwards
    } cases[] = {
        {nullptr, 16, 1, "/dev/ttyS0", "COM1", "1\r\n16\r\n"},
        {"12\r\n4\r\n", 4, 0, "/dev/ttyS11", "COM12", "12\r\n4\r\n"},
        {"3\r\n300\r\n", 256, 3, "/dev/ttyS2", "COM3", "3\r\n300\r\n"},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        if (c.file)
            f.writeFile(kSettingsFileName, c.file);
        f.start();
        int shown = 0, checkedShown = 0;
        for (int n = 1; n <= kPortCount; ++n) {
            QAction* a = f.action(portItemName(n));
            EXPECT_EQ(a->text().toStdString(), portItemCaption(n));
            if (a->isVisible()) {
                ++shown;
                if (a->isChecked())
                    checkedShown = n;
            }
        }
        EXPECT_EQ(shown, c.shown) << c.after;
        EXPECT_EQ(checkedShown, c.checked) << c.after;
        // The port is opened exactly once at start-up.
        ASSERT_EQ(f.opened.size(), 1u);
        EXPECT_EQ(f.opened[0].first, c.device);
        EXPECT_EQ(f.opened[0].second, c.display);
        // With no settings file, start-up creates one holding the defaults, port 1 and 16 items.
        EXPECT_EQ(f.readFile(kSettingsFileName), c.after);
        // Only Ctrl+1 to Ctrl+9 exist as shortcuts, so port 10 has none.
        EXPECT_EQ(f.action("UseCOM1")->shortcut(), QKeySequence("Ctrl+1"));
        EXPECT_TRUE(f.action("UseCOM10")->shortcut().isEmpty());
    }
}

TEST(Window, PortChoiceRewritesTheFileAndReopensUnlessTheFileWasDeleted) {
    WindowFixture f;
    fs::create_directories(f.path("ports"));
    // An entry named COM2 in the ports folder gives port 2 that path instead of /dev/ttyS1; the
    // status tips show which device each item will open.
    fs::create_symlink("/dev/null", f.path("ports/COM2"));
    f.start();
    EXPECT_EQ(f.action("UseCOM2")->statusTip().toStdString(), f.path("ports/COM2"));
    EXPECT_EQ(f.action("UseCOM10")->statusTip(), "/dev/ttyS9");

    // Choosing a port rewrites only the port line, keeping the count of 16, and reopens the port.
    f.action("UseCOM10")->trigger();
    f.settle();
    EXPECT_EQ(f.readFile(kSettingsFileName), "10\r\n16\r\n");
    ASSERT_EQ(f.opened.size(), 2u);
    EXPECT_EQ(f.opened[1].first, "/dev/ttyS9");
    EXPECT_EQ(f.opened[1].second, "COM10");
    EXPECT_TRUE(f.action("UseCOM10")->isChecked());
    EXPECT_FALSE(f.action("UseCOM1")->isChecked());

    // Ctrl+2 selects port 2, which opens the linked path.
    f.key(Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(f.opened.size(), 3u);
    EXPECT_EQ(f.opened[2].first, f.path("ports/COM2"));
    EXPECT_EQ(f.readFile(kSettingsFileName), "2\r\n16\r\n");

    // Deleted during the run: nothing changes and no file appears.
    fs::remove(f.path(kSettingsFileName));
    // With the settings file gone, the choice does nothing: there is no reopen, no new file, and
    // the check mark stays on COM2.
    f.action("UseCOM5")->trigger();
    f.settle();
    EXPECT_EQ(f.opened.size(), 3u);
    EXPECT_FALSE(fs::exists(f.path(kSettingsFileName)));
    EXPECT_TRUE(f.action("UseCOM2")->isChecked());
    EXPECT_FALSE(f.action("UseCOM5")->isChecked());
}

TEST(Window, CtrlDigitActsForAPortItemTheMenuHides) {
    WindowFixture f;
    f.writeFile(kSettingsFileName, "12\r\n4\r\n");
    f.start();
    f.key(Qt::Key_3, Qt::ControlModifier); // shown
    // A Ctrl-digit shortcut still works for an item the count of 4 hides, and the item is checked
    // though it stays hidden.
    f.key(Qt::Key_6, Qt::ControlModifier); // hidden by the count of 4
    ASSERT_EQ(f.opened.size(), 3u);
    EXPECT_EQ(f.opened[1].second, "COM3");
    EXPECT_EQ(f.opened[2].second, "COM6");
    EXPECT_EQ(f.readFile(kSettingsFileName), "6\r\n4\r\n");
    EXPECT_FALSE(f.action("UseCOM6")->isVisible());
    EXPECT_TRUE(f.action("UseCOM6")->isChecked());
}

TEST(Window, PortOptionOpensTheDeviceWithoutTouchingTheFile) {
    WindowFixture f;
    f.writeFile(kSettingsFileName, "4\r\n8\r\n");
    // A port named at start-up is opened directly; the settings file stays as written and its port
    // is not checked in the menu.
    f.start("/dev/ttyUSB7");
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.opened[0].first, "/dev/ttyUSB7");
    EXPECT_EQ(f.readFile(kSettingsFileName), "4\r\n8\r\n");
    EXPECT_FALSE(f.action("UseCOM4")->isChecked());
}

TEST(Window, VerifyAfterProgrammingIsRememberedForTheUserAndCatchesALostWrite) {
    {
        WindowFixture f;
        f.start();
        QAction* verify = f.action("VerifyAfterProgramming1");
        ASSERT_TRUE(verify->isCheckable());
        EXPECT_FALSE(verify->isChecked());
        // A read comes first, because programming is off until then.
        f.key(Qt::Key_F3);
        ASSERT_EQ(f.boxTexts(), std::vector<std::string>{kReadOk});

        // Off: a write the pager acknowledged but did not store goes unnoticed.
        f.pager.addFault({sim::FaultKind::LostWrite, sim::Exchange::Write, 0x0000});
        // Without verifying, programming reports success in spite of the lost write.
        f.key(Qt::Key_F4);
        ASSERT_EQ(f.prompter.boxes.size(), 2u);
        EXPECT_EQ(f.prompter.boxes[1].text, kProgrammed);

        // On: the same fault is caught, and the choice is kept in the user's configuration only.
        verify->trigger();
        EXPECT_TRUE(verify->isChecked());
        EXPECT_NE(f.readFile("user.conf").find("verifyAfterProgramming=true"), std::string::npos)
            << f.readFile("user.conf");
        EXPECT_EQ(f.readFile(kSettingsFileName), "1\r\n16\r\n");
        // A new address for code A, so block 0 differs from what the pager still holds.
        f.focus("edtCodeA");
        // selectAll makes the typed digits replace code A. Block 0 must then differ from what the
        // pager holds, since a lost write of equal bytes would verify as correct.
        f.edit("edtCodeA")->selectAll();
        f.type("edtCodeA", "1234568");
        f.key(Qt::Key_F4);
        ASSERT_GE(f.prompter.boxes.size(), 3u);
        // rfind with a start of 0 tests whether the box text begins with "Verify Fail: block 0".
        EXPECT_EQ(f.prompter.boxes[2].text.rfind("Verify Fail: block 0", 0), 0u)
            << f.prompter.boxes[2].text;
        EXPECT_EQ(f.prompter.boxes.back().text, kPartlyWritten);
    }
    // A window started later with the same configuration has it ticked.
    WindowFixture g;
    // This is the form in which user.conf keeps the choice; a new window must read it at start-up.
    g.writeFile("user.conf", "[program]\nverifyAfterProgramming=true\n");
    g.start();
    EXPECT_TRUE(g.action("VerifyAfterProgramming1")->isChecked());
}

TEST(Window, ReadAndProgramAgainstTheSimulatedPager) {
    WindowFixture f;
    TFormUI& w = f.start();
    f.pager.setSerialNumber("QKAPAAB123");
    f.pager.setStamp("010204");
    CodeplugImage changed = f.pager.image();
    // A stored alert time of 41 shows as 42, following the minus-one rule.
    changed.setByte(CodeplugImage::codeRecord(0) + rec::AlertTime, 41);
    changed.setCodeplugStamp("010204");
    f.pager.loadCodeplug(changed);

    QProgressBar* gauge = qobject_cast<QProgressBar*>(f.w("CGauge1"));
    QSignalSpy gaugeMoves(gauge, &QProgressBar::valueChanged);
    bool disabledDuring = false;
    // The virtual clock runs this hook on every pause of the transfer, so the test can see that
    // the pages, the read button and the Open item are disabled while the transfer runs.
    f.clock.onSleep = [&] {
        if (w.transferRunning() && !f.w("PCAll")->isEnabled() && !f.w("btnF3Read")->isEnabled() &&
            !f.action("Open1")->isEnabled())
            disabledDuring = true;
    };
    f.key(Qt::Key_F3);
    EXPECT_EQ(f.boxTexts(), std::vector<std::string>{kReadOk});
    EXPECT_TRUE(disabledDuring);
    EXPECT_TRUE(f.w("PCAll")->isEnabled());
    EXPECT_EQ(f.text("edtSerialNumber"), "QKAPAAB123");
    EXPECT_EQ(f.text("edtTime1"), "42");
    EXPECT_EQ(f.label("lblCodeplug_Version"), "R010204");
    int highest = 0;
    for (const auto& args : gaugeMoves)
        highest = std::max(highest, args.at(0).toInt());
    // The gauge climbed past 50 during the read and went back to 0 at the end.
    EXPECT_GT(highest, 50);
    EXPECT_EQ(gauge->value(), 0);
    EXPECT_TRUE(f.w("btnF4Program")->isEnabled());

    // Change a time, program, and the pager holds it.
    f.focus("edtTime2");
    f.type("edtTime2", "9");
    f.key(Qt::Key_F4);
    ASSERT_EQ(f.prompter.boxes.size(), 2u);
    EXPECT_EQ(f.prompter.boxes[1].text, kProgrammed);
    // The typed 9 reaches the pager's memory as 8 in the second code record.
    EXPECT_EQ(f.pager.memory()[std::size_t(CodeplugImage::codeRecord(1) + rec::AlertTime)], 8);
    // Programming stamps the program's own version onto the codeplug.
    EXPECT_EQ(f.label("lblCodeplug_Version"), "R010209");
    EXPECT_EQ(w.state().currentCommand, 2);

    // "F3 Read" by the mouse: the read redisplays the page and the focus goes on to the frequency.
    QTest::mouseClick(f.w("btnF3Read"), Qt::LeftButton);
    f.settle();
    ASSERT_EQ(f.prompter.boxes.size(), 3u);
    EXPECT_EQ(f.prompter.boxes[2].text, kReadOk);
    EXPECT_EQ(f.focused(), "edtFrequency");
    EXPECT_TRUE(f.hint().startsWith("Enter the Frequency of the pager receiver"));
}

TEST(Window, LaterPagerStampShowsItsVersionWhileTheWarningIsOpen) {
    WindowFixture f;
    f.start();
    // 010300 is a later stamp than the program's 010209, which brings up the warning.
    f.pager.setStamp("010300");
    std::vector<QString> labels;
    f.prompter.onShow = [&](const MessageBox&) {
        labels.push_back(f.label("lblCodeplug_Version"));
    };
    f.key(Qt::Key_F3);
    ASSERT_EQ(f.prompter.boxes.size(), 1u);
    EXPECT_EQ(f.prompter.boxes[0].caption, "Warning");
    // While the warning is open, the label shows the pager's version; afterwards it goes back to
    // R010209 and programming stays off.
    EXPECT_EQ(labels, std::vector<QString>{"R010300"});
    EXPECT_EQ(f.label("lblCodeplug_Version"), "R010209");
    EXPECT_FALSE(f.w("btnF4Program")->isEnabled());
}

TEST(Window, CloseIsRefusedWhileATransferRuns) {
    WindowFixture f;
    TFormUI& w = f.start();
    int attempts = 0;
    bool closedDuring = false;
    f.clock.onSleep = [&] {
        // On the sixth pause of the read, the test tries to close the window.
        if (attempts++ == 5) {
            closedDuring = w.close();
            // User input is left out, so only the close request and other queued work are handled
            // in the middle of the read.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    f.key(Qt::Key_F3);
    // More than five pauses prove that the close was tried while the transfer was still running.
    EXPECT_GT(attempts, 5);
    EXPECT_FALSE(closedDuring);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(f.boxTexts(), std::vector<std::string>{kReadOk});
    f.clock.onSleep = nullptr;
    // Once the read has ended, close is accepted.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
}

TEST(Window, AboutBoxIsPlainWithTheTitle) {
    WindowFixture f;
    f.start();
    f.action("About1")->trigger();
    ASSERT_EQ(f.prompter.boxes.size(), 1u);
    const MessageBox& b = f.prompter.boxes[0];
    EXPECT_EQ(b.caption, "Vexara-Tarnholm-POCSAG-R010209-2015/03/23 (Customer Version)");
    EXPECT_EQ(b.icon, BoxIcon::None);
    EXPECT_EQ(b.buttons, BoxButtons::Ok);
    // rfind with a start of 0 tests whether the text begins with the information heading and the
    // version.
    EXPECT_EQ(b.text.rfind("============ Information ============\n\nVersion R01.02.09\n\n", 0),
              0u);
}

TEST(Window, TheFileFilterShowsEverySpellingOfTheExtension) {
    WindowFixture f;
    for (const char* name : {"saved.dat", "old.Dat", "upper.DAT", "notes.txt"})
        f.writeFile(name, "x");
    // The first entry of the filter is what the dialogs select at first.
    const QString first = codeplugFileFilter().section(";;", 0, 0);
    // The patterns are the text between the first '(' and the closing ')', separated by blanks.
    const QString patterns = first.section('(', 1).chopped(1);
    QDir dir(f.dir.path());
    dir.setNameFilters(patterns.split(' '));
    dir.setFilter(QDir::Files);
    QStringList shown = dir.entryList();
    shown.sort();
    // All three spellings of the extension are listed, and the .txt file is not.
    EXPECT_EQ(shown, (QStringList{"old.Dat", "saved.dat", "upper.DAT"}));
    EXPECT_TRUE(first.startsWith("Vlm datafile ("));
}

TEST(Window, VersionOptionAnswersWithoutAWindow) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With DISPLAY and QT_QPA_PLATFORM removed there is no display to open, so --version must
    // print and exit without creating a window.
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(TARNHOLMP_PATH, {"--version"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray("TarnholmP " TARNHOLM_VERSION "\n"));
}

TEST(Window, APortThatCannotBeOpenedIsReportedAndFilesStillWork) {
    WindowFixture f;
    f.realPort = true;
    // The real serial port code is given a path that does not exist, so start-up shows one error
    // box that names it.
    f.start(f.path("no-such-device"));
    ASSERT_EQ(f.prompter.boxes.size(), 1u);
    EXPECT_EQ(f.prompter.boxes[0].caption, kPortCaption);
    EXPECT_EQ(f.prompter.boxes[0].icon, BoxIcon::Error);
    EXPECT_NE(f.prompter.boxes[0].text.find(f.path("no-such-device")), std::string::npos);
    // Read Pager tries the port again and ends with the port's own message.
    f.key(Qt::Key_F3);
    EXPECT_EQ(f.prompter.boxes.size(), 2u);
    EXPECT_EQ(f.prompter.boxes[1].caption, kPortCaption);
    EXPECT_TRUE(f.w("PCAll")->isEnabled());
    // File commands keep working without a port.
    f.key(Qt::Key_F8);
    EXPECT_EQ(f.boxesAtOpen.size(), 1u);
}

TEST(Window, AClickedEditShowsItsTextSelectedAndTheFirstKeyReplacesIt) {
    WindowFixture f;
    TFormUI& w = f.start();
    QLineEdit* time = f.edit("edtRepeatcount1");
    // The click lands 4 pixels from the edit's left edge, halfway down its height.
    QTest::mouseClick(time, Qt::LeftButton, {}, QPoint(4, time->height() / 2));
    f.settle();
    EXPECT_EQ(w.model().focus(), "edtRepeatcount1");
    EXPECT_EQ(f.hint(), "Enter the pager Repeat count for Code A (Numeric, 0-99)");
    EXPECT_FALSE(time->text().isEmpty());
    // After the click the whole text is selected, so the 7 typed next replaces it.
    EXPECT_EQ(time->selectedText(), time->text());
    f.type("edtRepeatcount1", "7");
    EXPECT_EQ(time->text(), "7");
}
