/*
 * Runs tarnholm-cli through runCli for the new, check, dump, diff and edit commands and checks the
 * exit code, standard output, standard error and the files left on disk. Each test works in its
 * own QTemporaryDir and builds its inputs from the default codeplug, written as S-record text. A
 * message box the program would show comes out on standard error as a bracketed caption line, the
 * text and a blank line, which box() rebuilds for exact comparison. Exit code 0 is success, 1 a
 * refusal or a difference, and 2 malformed arguments.
 */
#include "CliRunner.h"

#include "codeplug/DefaultCodeplug.h"
#include "codeplug/Prompter.h"
#include "files/SRecord.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace tarnholm;

namespace {

// Starts from the default codeplug and stamps it 010209, the version check reports as accepted;
// the "later" case below shows that 010210 is refused.
CodeplugImage validImage() {
    CodeplugImage image = defaultCodeplug();
    image.setCodeplugStamp("010209");
    return image;
}

// Writes the image's S-record text under name in dir and returns the full path, ready to pass to
// runCli.
QString writeCodeplug(const QTemporaryDir& dir, const QString& name, const CodeplugImage& image) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::fromStdString(formatSRecords(image)));
    return path;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Rebuilds a message box as the CLI prints it on standard error: box("Warning", "x") gives
// "[Warning]\nx\n\n".
QByteArray box(const std::string& caption, const std::string& text) {
    return QByteArray::fromStdString("[" + caption + "]\n" + text + "\n\n");
}

} // namespace

// new is given "pager7" without an extension and writes pager7.dat, printing that full path on
// standard output; check and dump then read the same file.
TEST(CliFiles, NewThenCheckAndDump) {
    QTemporaryDir dir;
    const CliRun created = runCli({"new", dir.filePath("pager7")});
    ASSERT_EQ(created.exitCode, 0) << created.err.constData();
    EXPECT_EQ(created.out.trimmed(), dir.filePath("pager7.dat").toUtf8());
    EXPECT_TRUE(created.err.isEmpty()) << created.err.constData();
    const QByteArray text = readFile(dir.filePath("pager7.dat"));
    EXPECT_TRUE(text.startsWith("S009000056455350524125\r\nS1130000"));
    // Records end in CRLF, as the expected start shows, and the default image always gives the
    // same number of lines.
    EXPECT_EQ(text.count('\n'), 130);

    const CliRun checked = runCli({"check", dir.filePath("pager7.dat")});
    EXPECT_EQ(checked.exitCode, 0);
    // check names the accepted stamp with an R before it and reports the patch version.
    EXPECT_TRUE(checked.out.contains("accepted, codeplug version R010209, patch version 2"));

    const CliRun dumped = runCli({"dump", dir.filePath("pager7.dat"), "--json"});
    ASSERT_EQ(dumped.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(dumped.out).object();
    EXPECT_EQ(o["CodeplugStamp"].toString(), "010209");
    EXPECT_EQ(o["CapcodeA"].toString(), "1234560");
    EXPECT_EQ(o["Frequency"].toString(), "930.5125");
}

// An existing target makes new ask the Save As question on standard error; only --yes replaces the
// file, and the old contents move to a .bak beside it.
TEST(CliFiles, ReplaceQuestionAnsweredByFlags) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.dat");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("old content\r\n");
    }
    const QByteArray question =
        box("Save As - Warning",
            path.toStdString() + " already exists.\nDo you want to replace it ?\n");

    // Without an answer flag the question ends the same way as --no: exit 1 and the old file
    // untouched.
    for (const QStringList& flags : {QStringList{}, QStringList{"--no"}}) {
        const CliRun r = runCli(QStringList{"new", path} + flags);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.startsWith(question)) << r.err.constData();
        EXPECT_EQ(readFile(path), "old content\r\n");
    }
    const CliRun r = runCli({"new", path, "--yes"});
    EXPECT_EQ(r.exitCode, 0);
    // With --yes the question is still printed, and it is the only thing on standard error.
    EXPECT_EQ(r.err, question);
    EXPECT_EQ(readFile(path + ".bak"), "old content\r\n");
    EXPECT_TRUE(readFile(path).startsWith("S0"));
}

// Files that would lose data or hang: the old file stays when its backup cannot be made, and a
// named pipe is refused at once.
TEST(CliFiles, UnsafeFilesEndWithTheirMessage) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.dat");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("old content\r\n");
    }
    // A directory already sits at the backup path, so the backup copy cannot be made and the save
    // must stop before the old file is touched.
    ASSERT_TRUE(QDir(dir.path()).mkdir("a.dat.bak"));
    const CliRun saved = runCli({"new", path, "--yes"});
    EXPECT_EQ(saved.exitCode, 1);
    EXPECT_TRUE(saved.err.contains("Cannot make the backup copy \"" + path.toUtf8() + ".bak\""))
        << saved.err.constData();
    EXPECT_EQ(readFile(path), "old content\r\n");

    const QString pipe = dir.filePath("pipe.dat");
    // A FIFO would block an ordinary open until a writer appears; check must name it and fail
    // instead of waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const CliRun checked = runCli({"check", pipe});
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_TRUE(checked.err.contains("it is a named pipe, not a codeplug file"))
        << checked.err.constData();
}

// Each case edits one valid image so that loading refuses it; check must print exactly that
// refusal box and nothing on standard output, and dump must fail on the same file.
TEST(CliFiles, CheckPrintsTheRefusingMessage) {
    QTemporaryDir dir;
    using Edit = std::function<void(CodeplugImage&)>;
    const struct {
        const char* name;
        Edit edit;
        QByteArray err;
    } cases[] = {
        {"flex",
         [](CodeplugImage& i) {
             // The ID byte and its complement byte are set together, 0xF0 and 0x0F being bitwise
             // complements of each other.
             i.setByte(off::PagerId, 0xF0);
             i.setByte(off::PagerIdComplement, 0x0F);
         },
         box(kAppTitle, "Pager ID is FLEX,Please load file again")},
        {"later", [](CodeplugImage& i) { i.setCodeplugStamp("010210"); },
         box("Warning", "This codeplug has been saved with a later\nPPS version. It cannot be "
                        "load by this PPS.")},
        {"band", [](CodeplugImage& i) { i.setByte(off::Band, 0x06); },
         box(kAppTitle, "File Data Error,please Load new file codeplug or Read Pager again.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CodeplugImage image = validImage();
        c.edit(image);
        const QString path = writeCodeplug(dir, QString(c.name) + ".dat", image);
        const CliRun r = runCli({"check", path});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(runCli({"dump", path}).exitCode, 1);
    }
    // A file that does not exist gives an [Error] box that names the path.
    const CliRun missing = runCli({"check", dir.filePath("missing.dat")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith("[Error]\n"));
    EXPECT_TRUE(missing.err.contains(dir.filePath("missing.dat").toUtf8()));
}

// Two changes against the valid image: the second capcode address (index 1) and one byte of code
// record 2.
TEST(CliFiles, DiffListsChangedFieldsByName) {
    QTemporaryDir dir;
    CodeplugImage b = validImage();
    b.setCapcodeAddress(1, 1000001);
    // The stored byte 29 is shown by diff as AlertTime 30, while the default shows 25, so the
    // displayed time is the stored value plus one.
    b.setByte(CodeplugImage::codeRecord(2) + 1, 29); // CodeC.AlertTime 30
    const QString pathA = writeCodeplug(dir, "a.dat", validImage());
    const QString pathB = writeCodeplug(dir, "b.dat", b);

    // Like diff and cmp: 1 when they differ, 0 when equal.
    const CliRun r = runCli({"diff", pathA, pathB});
    ASSERT_EQ(r.exitCode, 1) << r.err.constData();
    // One line per changed field, "Name: old -> new", with fields named as dump names them.
    EXPECT_EQ(r.out.toStdString(), "CapcodeB: 1234561 -> 1000001\nCodeC.AlertTime: 25 -> 30\n");
    const CliRun same = runCli({"diff", pathA, pathA});
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_TRUE(same.out.isEmpty());
}

// Missing or extra operands and an unknown flag all exit 2.
TEST(CliFiles, UsageAndHelp) {
    for (const QStringList& args :
         {QStringList{"check"}, QStringList{"check", "a", "b"}, QStringList{"diff", "a"},
          QStringList{"new"}, QStringList{"new", "a", "--bogus"}})
        EXPECT_EQ(runCli(args).exitCode, 2) << args.join(' ').toStdString();
    for (const char* command : {"check", "new", "diff", "dump", "edit"}) {
        const CliRun r = runCli({command, "--help"});
        EXPECT_EQ(r.exitCode, 0) << command;
        EXPECT_TRUE(r.out.contains("--help")) << command;
    }
    const CliRun usage = runCli({"--help"});
    // The top-level usage lists each command indented by two spaces.
    for (const char* command : {"check", "new", "diff", "dump", "edit"})
        EXPECT_TRUE(usage.out.contains(QByteArray("  ") + command)) << command;
}

// Each --set names a window control and a value typed into it; the results are read back through
// diff rather than through the bytes.
TEST(CliEdit, EntriesGoThroughTheFieldRulesThenTheSaveFlow) {
    QTemporaryDir dir;
    const QString in = writeCodeplug(dir, "in.dat", validImage());
    const CliRun r = runCli({"edit", in, "--set", "edtTime1=30", "--set", "edtCadence1=10101010",
                             "--set", "edtCodeB=0000123", "--set", "chkVIB1=0", "--set",
                             "rgpCodingFormatBaudRate=0", "-o", dir.filePath("out")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // -o "out" is saved as out.dat, the same extension rule as new.
    EXPECT_EQ(r.out.trimmed(), dir.filePath("out.dat").toUtf8());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();

    const CliRun d = runCli({"diff", in, dir.filePath("out.dat")});
    ASSERT_EQ(d.exitCode, 1);
    // The radio index 0 of rgpCodingFormatBaudRate stores BaudCode 1 (512 bit/s), and chkVIB1=0
    // turns CodeA.Vibrate off.
    EXPECT_EQ(d.out.toStdString(), "BaudCode: 2 (1200 bit/s) -> 1 (512 bit/s)\n"
                                   "CapcodeB: 1234561 -> 0000123\n"
                                   "CodeA.Vibrate: on -> off\n"
                                   "CodeA.AlertTime: 25 -> 30\n"
                                   "CodeA.AlertCadence: 01010101 -> 10101010\n");
}

// A value the rule repairs is not the value given: its message, and nothing saved.
TEST(CliEdit, RepairedValueIsRefusedWithItsMessage) {
    QTemporaryDir dir;
    const QString in = writeCodeplug(dir, "in.dat", validImage());
    // 0 is outside 1 to 99, so the field rule would replace it; the edit prints the rule's box,
    // then its own refusal line, and writes no output.
    const CliRun r = runCli({"edit", in, "--set", "edtTime1=0", "-o", dir.filePath("out.dat")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, box(kAppTitle, "*** Invalid Time ***\n\nTime is out of range!\nVaild range is "
                                    "1 to 99.") +
                         "tarnholm-cli edit: edtTime1=0 refused; nothing saved\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("out.dat")));
}

// Each entry is refused in a different way: a cadence too short, CodeB given CodeA's address
// 1234560, a value longer than the field's two characters, and a control name that does not exist.
TEST(CliEdit, RefusedEntryEndsWithoutSaving) {
    QTemporaryDir dir;
    const QString in = writeCodeplug(dir, "in.dat", validImage());
    const struct {
        const char* set;
        QByteArray err;
    } cases[] = {
        {"edtCadence1=1010", box("Wrong cadence pattern", "Cadence must be a 8 digits binary "
                                                          "NO.\nIt will be reset to 01010101")},
        {"edtCodeB=1234560", box(kAppTitle, "ERROR: Duplicate codes exists.")},
        {"edtTime1=150", "tarnholm-cli edit: edtTime1=150 refused: longer than 2 characters"},
        {"edtNoSuchControl=1", "refused: unknown control"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        const CliRun r = runCli({"edit", in, "--set", c.set, "-o", dir.filePath("out.dat")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.constData();
        EXPECT_TRUE(r.err.contains("nothing saved"));
        EXPECT_FALSE(QFile::exists(dir.filePath("out.dat")));
    }
    // An entry without "=" and an edit without -o are argument errors, exit 2, not refusals.
    EXPECT_EQ(runCli({"edit", in, "--set", "edtTime1"}).exitCode, 2);
    EXPECT_EQ(runCli({"edit", in, "--set", "edtTime1=3"}).exitCode, 2); // no -o
    // --list-controls needs no input file and prints one control name per line.
    const CliRun list = runCli({"edit", "--list-controls"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.out.contains("\nedtTime1\n"));
}
