// edit --set CODE.CONTROL: the Set dialog's controls of a code, through the dialog's own model.

#include "CliRunner.h"

#include "codeplug/DefaultCodeplug.h"
#include "codeplug/Prompter.h"
#include "files/SRecord.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tarnholm;

namespace {

// Builds the text a message box leaves on stderr: the caption in brackets on its own line, then
// the text, then a blank line.
QByteArray box(const std::string& caption, const std::string& text) {
    return QByteArray::fromStdString("[" + caption + "]\n" + text + "\n\n");
}

// Reads the CLI's S-record output back into an image; any parse status other than Ok gives
// nullopt, which the caller asserts against.
std::optional<CodeplugImage> imageOf(const QByteArray& text) {
    CodeplugImage::Bytes bytes{};
    if (parseSRecords(text.toStdString(), bytes).status != ParseStatus::Ok)
        return std::nullopt;
    return CodeplugImage(bytes);
}

} // namespace

// Each case sends the same default image, stamped 010209 and written as S-records, through edit on
// stdin with its --set entries in order, and compares stderr byte for byte.
TEST(CliEditSet, EntriesGoThroughTheSetDialogsRules) {
    CodeplugImage start = defaultCodeplug();
    start.setCodeplugStamp("010209");
    const QByteArray input = QByteArray::fromStdString(formatSRecords(start));
    // Because this flag is set, the first case must untick chkDefaultAlert1 before A.chkExtendID3
    // is accepted, and the hidden-group case relies on it staying set.
    ASSERT_TRUE(start.codeFlag(0, alertbit::DefaultAlert)); // the Extend ID group starts hidden
    using Check = std::function<void(const CodeplugImage&)>;
    const struct {
        const char* what;
        QStringList sets;
        QByteArray err; // exactly what stderr shows
        // A null check marks a refused case, where exit code 1 and empty stdout are expected
        // instead of an image.
        Check check;    // nullptr: refused, nothing written
    } cases[] = {
        {"time, extended ID ticked and its function",
         {"chkDefaultAlert1=0", "A.edtSetTime=5", "A.chkExtendID3=1", "A.cboExtendIDfunction3=1"},
         {},
         [](const CodeplugImage& i) {
             // An entered time of 5 is stored as 4, one below what the edit shows; b.edtSetTime=7
             // in the next case gives 6 the same way.
             EXPECT_EQ(i.setTimeByte(0), 4);
             EXPECT_EQ(i.extendId(0, 3), 0x82); // "Alert X2", ticked
             EXPECT_FALSE(i.codeFlag(0, alertbit::DefaultAlert));
         }},
        {"codes in either case, each dialog closed before the next",
         {"chkCapCode3=1", "chkCapCode6=1", "b.edtSetTime=7",
          "F.edtSetLED1Cadence=1111000000001111", "C.edtSetRepeat=2", "edtTime1=30"},
         {},
         [&](const CodeplugImage& i) {
             EXPECT_EQ(i.setTimeByte(1), 6);
             // Dialog letters count from A as code 0, while control names count from 1: F writes
             // code 5, and C is enabled by chkCapCode3.
             EXPECT_EQ(i.led1Cadence(5), 0xF00F);
             EXPECT_EQ(i.setRepeat(2), 2);
             // Code A is not addressed in this case, so its time must still match the start image.
             EXPECT_EQ(i.setTimeByte(0), start.setTimeByte(0));
         }},
        {"a time out of range is refused with its message, once",
         {"A.edtSetTime=0"},
         box(kAppTitle, "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.") +
             "tarnholm-cli edit: A.edtSetTime=0 refused; nothing saved\n",
         nullptr},
        {"unticking keeps the function",
         {"chkDefaultAlert2=0", "B.chkExtendID5=1", "B.cboExtendIDfunction5=3", "B.chkExtendID5=0"},
         {},
         [](const CodeplugImage& i) { EXPECT_EQ(i.extendId(1, 5), 0x04); }},
        {"a short cadence is reset and refused",
         {"A.edtSetLED1Cadence=101"},
         box("Wrong cadence pattern",
             "Cadence must be a 16 digits binary NO.\nIt will be reset to 0101010101010101") +
             "tarnholm-cli edit: A.edtSetLED1Cadence=101 refused; nothing saved\n",
         nullptr},
        {"the dialog of a code switched off",
         {"C.edtSetTime=5"},
         "tarnholm-cli edit: C.edtSetTime=5 refused: btnSet3: control is disabled while "
         "chkCapCode3 is unticked; nothing saved\n",
         nullptr},
        {"an extended ID while D-Alert hides the group",
         {"A.chkExtendID3=1"},
         "tarnholm-cli edit: A.chkExtendID3=1 refused: control is hidden (gpbExtendID); nothing "
         "saved\n",
         nullptr},
        {"longer than the edit takes",
         {"A.edtSetTime=100"},
         "tarnholm-cli edit: A.edtSetTime=100 refused: not accepted by edtSetTime (digits, at "
         "most 2 characters); nothing saved\n",
         nullptr},
        {"the function of an unticked ID",
         {"chkDefaultAlert1=0", "A.cboExtendIDfunction3=1"},
         "tarnholm-cli edit: A.cboExtendIDfunction3=1 refused: control is disabled; nothing "
         "saved\n",
         nullptr},
        {"a list item that does not exist",
         {"chkDefaultAlert1=0", "A.chkExtendID3=1", "A.cboExtendIDfunction3=12"},
         "tarnholm-cli edit: A.cboExtendIDfunction3=12 refused: expected an item number 0..11; "
         "nothing saved\n",
         nullptr},
        {"no such control of the dialog",
         {"A.edtNoSuch=1"},
         "tarnholm-cli edit: A.edtNoSuch=1 refused: unknown control; nothing saved\n",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The image is read from stdin and the result written to stdout, so a refusal shows up as
        // empty output.
        QStringList args{"edit", "-", "-o", "-"};
        for (const QString& set : c.sets)
            args << "--set" << set;
        const CliRun r = runCli(args, input);
        EXPECT_EQ(r.err.toStdString(), c.err.toStdString());
        // A refused entry stops the run before anything is written, whatever entries were accepted
        // before it.
        if (!c.check) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.out.isEmpty());
            continue;
        }
        ASSERT_EQ(r.exitCode, 0);
        // Output that does not parse as S-records fails the case before its check runs.
        const auto image = imageOf(r.out);
        ASSERT_TRUE(image);
        c.check(*image);
    }
}

TEST(CliEditSet, ListControlsNamesEveryCodesDialogControls) {
    const CliRun r = runCli({"edit", "--list-controls"});
    ASSERT_EQ(r.exitCode, 0);
    // Each name is wrapped in newlines so it matches only a whole line, not a longer control name
    // that contains it.
    for (const char* name :
         {"\nedtTime1\n", "\nA.edtSetTime\n", "\nA.edtSetLED2Cadence\n", "\nC.cboSetVoiceSegment\n",
          "\nF.chkExtendIDF\n", "\nF.cboExtendIDfunctionF\n"})
        EXPECT_TRUE(r.out.contains(name)) << name;
    // Labels are not listed, and no dialog letter past F appears.
    EXPECT_FALSE(r.out.contains("lblSetHelp"));
    EXPECT_FALSE(r.out.contains("G."));
}
