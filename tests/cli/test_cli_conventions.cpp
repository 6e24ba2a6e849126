// The command-line tool's conventions, one row per case: what a user types and what they get.

#include "CliRunner.h"

#include "codeplug/DefaultCodeplug.h"
#include "files/SRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace tarnholm;

namespace {

// Takes the image by value, so the stamp goes only into this copy. Every file written through here
// carries stamp 010209, which is why check reports "codeplug version R010209" and codeplugVersion
// "010209" for them.
QByteArray codeplugText(CodeplugImage image) {
    image.setCodeplugStamp("010209");
    return QByteArray::fromStdString(formatSRecords(image));
}

// Writes the bytes under the temporary directory and returns the full path. The file goes away
// with dir when the test ends.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// Parses a command's stdout as one JSON object. If the output is not a JSON object, Qt yields an
// empty object, so later lookups give default values and the EXPECTs fail instead of crashing.
QJsonObject json(const QByteArray& out) {
    return QJsonDocument::fromJson(out).object();
}

} // namespace

// Each row runs the CLI once with its arguments and stdin, then checks the exit status, the start
// of stdout, the start of stderr, a substring of stderr, and an optional extra check. An empty
// expected byte array matches any output, because startsWith and contains accept an empty
// argument.
TEST(CliConventions, Table) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The default codeplug as text. It is the content of a.dat and also the stdin of the rows that
    // read "-".
    const QByteArray good = codeplugText(defaultCodeplug());
    CodeplugImage other = defaultCodeplug();
    // Only capcode slot 1 differs from the default, so diff a b prints the single line "CapcodeB:
    // 1234561 -> 1000001".
    other.setCapcodeAddress(1, 1000001);
    CodeplugImage flex = defaultCodeplug();
    // The pager id byte and its complement byte are set to 0xF0 and 0x0F, each the bitwise
    // complement of the other. The tool reads this file as a FLEX pager and refuses it with "Pager
    // ID is FLEX".
    flex.setByte(off::PagerId, 0xF0);
    flex.setByte(off::PagerIdComplement, 0x0F);
    const QString a = writeFile(dir, "a.dat", good);
    const QString b = writeFile(dir, "b.dat", codeplugText(other));
    const QString refused = writeFile(dir, "flex.dat", codeplugText(flex));
    // This path is never created, so read --port on it meets a device that does not exist.
    const QString absent = dir.filePath("no-such-device");
    const QString version = TARNHOLM_VERSION;
    // The directory holding the CLI binary; the read help text must not show it (checked in the
    // read help row).
    const QByteArray cliDir = QFileInfo(TARNHOLM_CLI).absolutePath().toUtf8();

    using Check = std::function<void(const CliRun&)>;
    // One row per case; fields given as {} match anything, and a null check is skipped.
    const struct {
        const char* what;
        QStringList args;
        QByteArray input;
        int exit;
        QByteArray outStarts; // stdout begins with this
        QByteArray errStarts; // stderr begins with this
        QByteArray errHas;    // stderr holds this
        Check check;
    } cases[] = {
        {"version", {"--version"}, {}, 0, "tarnholm-cli " + version.toUtf8() + "\n", {}, {}, {}},
        {"usage lists the statuses and ports",
         {"--help"},
         {},
         0,
         "Usage: tarnholm-cli COMMAND",
         {},
         {},
         [](const CliRun& r) {
             // The help text must list each exit status 0 to 4 and a ports section; each line is
             // matched as a substring.
             for (const char* line : {"  0  success", "  1  the command ended with a message",
                                      "  2  usage error", "  3  program: the pager holds a partly",
                                      "  4  program: the codeplug was written", "\n  ports "})
                 EXPECT_TRUE(r.out.contains(line)) << line;
         }},
        {"no command", {}, {}, 2, {}, "tarnholm-cli: no command given\n", "--help", {}},
        {"unknown command",
         {"frobnicate"},
         {},
         2,
         {},
         "tarnholm-cli: unknown command 'frobnicate'\n",
         "Run 'tarnholm-cli --help'",
         {}},
        {"unknown option",
         {"read", "--bogus"},
         {},
         2,
         {},
         "tarnholm-cli read: unknown option 'bogus'.\nRun 'tarnholm-cli read --help'",
         {},
         {}},
        {"missing required option",
         {"read", "-o", "x"},
         {},
         2,
         {},
         "tarnholm-cli read: --port PORT is required\nRun 'tarnholm-cli read --help'",
         {},
         {}},
        {"no --help-all",
         {"check", "--help-all", a},
         {},
         2,
         {},
         "tarnholm-cli check: unknown option 'help-all'.",
         {},
         {}},
        {"read help names program and command, marks required",
         {"read", "--help"},
         {},
         0,
         "Usage: tarnholm-cli read [options] --port PORT -o FILE\n",
         {},
         {},
         [&](const CliRun& r) {
             // The two options that read requires are marked "Required." in the help text, with
             // column alignment.
             EXPECT_TRUE(r.out.contains("--port PORT        Required. "));
             EXPECT_TRUE(r.out.contains("-o, --output FILE  Required. "));
             for (const char* option : {"--json", "-q, --quiet", "-v, --verbose"})
                 EXPECT_TRUE(r.out.contains(option)) << option;
             // The tool does not offer --help-all: it is absent from the help, and the "no
             // --help-all" row shows it is rejected as unknown with status 2.
             EXPECT_FALSE(r.out.contains("--help-all"));
             EXPECT_FALSE(r.out.contains(cliDir));
         }},
        {"program help",
         {"program", "--help"},
         {},
         0,
         "Usage: tarnholm-cli program [options] --port PORT FILE\n",
         {},
         {},
         [](const CliRun& r) { EXPECT_TRUE(r.out.contains("4 programmed, but the pager")); }},
        {"edit help",
         {"edit", "-h"},
         {},
         0,
         "Usage: tarnholm-cli edit [options] -o OUT FILE\n",
         {},
         {},
         {}},
        {"a device that is not there",
         {"read", "--port", absent, "-o", dir.filePath("x")},
         {},
         1,
         {},
         {},
         "does not exist; run 'tarnholm-cli ports'",
         {}},
        {"a port number out of range",
         {"program", "--port", "COM0", a},
         {},
         2,
         {},
         "tarnholm-cli program: no such port COM0; run 'tarnholm-cli ports'",
         {},
         {}},
        {"-q and -v together",
         {"read", "--port", absent, "-o", "x", "-q", "-v"},
         {},
         2,
         {},
         "tarnholm-cli read: give -q or -v, not both",
         {},
         {}},
        {"ports",
         {"ports"},
         {},
         0,
         "Serial ports of this system:\n",
         {},
         {},
         [](const CliRun& r) {
             // COMn maps to /dev/ttyS(n-1), so COM1 opens /dev/ttyS0 and COM16 opens /dev/ttyS15.
             EXPECT_TRUE(r.out.contains("\nCOM1..COM16 open:\n"));
             EXPECT_TRUE(r.out.contains("  COM1   /dev/ttyS0"));
             EXPECT_TRUE(r.out.contains("  COM16  /dev/ttyS15"));
         }},
        {"ports as JSON",
         {"ports", "--json"},
         {},
         0,
         "{",
         {},
         {},
         [](const CliRun& r) {
             // The JSON form lists all 16 COM names. Index 2 is COM3, which maps to /dev/ttyS2,
             // the same n-1 mapping as the text form.
             const QJsonArray com = json(r.out)["com"].toArray();
             ASSERT_EQ(com.size(), 16);
             EXPECT_EQ(com[2].toObject()["name"].toString(), "COM3");
             EXPECT_EQ(com[2].toObject()["device"].toString(), "/dev/ttyS2");
             EXPECT_TRUE(json(r.out)["ports"].isArray());
         }},
        {"diff equal",
         {"diff", a, a},
         {},
         0,
         {},
         {},
         {},
         [](const CliRun& r) { EXPECT_TRUE(r.out.isEmpty()); }},
        {"diff differs", {"diff", a, b}, {}, 1, "CapcodeB: 1234561 -> 1000001\n", {}, {}, {}},
        {"diff trouble", {"diff", a, refused}, {}, 2, {}, {}, "Pager ID is FLEX", {}},
        {"diff of a missing file",
         {"diff", dir.filePath("missing.dat"), a},
         {},
         2,
         {},
         "[Error]\n",
         {},
         {}},
        {"diff standard input against a file",
         {"diff", "-", b},
         good,
         1,
         "CapcodeB: 1234561 -> 1000001\n",
         {},
         {},
         {}},
        {"diff - - ", {"diff", "-", "-"}, good, 2, {}, "tarnholm-cli diff: ", {}, {}},
        {"check standard input",
         {"check", "-"},
         good,
         0,
         "-: accepted, codeplug version R010209",
         {},
         {},
         {}},
        {"check --json accepted",
         {"check", "--json", a},
         {},
         0,
         "{",
         {},
         {},
         [&](const CliRun& r) {
             // An accepted file gives status 0 and result "ok". The stamp set by codeplugText
             // shows as codeplugVersion, the default addresses appear with A at 1234560 and C
             // disabled, and there are no message boxes.
             const QJsonObject o = json(r.out);
             EXPECT_EQ(o["status"].toInt(), 0);
             EXPECT_EQ(o["result"].toString(), "ok");
             EXPECT_EQ(o["accepted"].toBool(), true);
             EXPECT_EQ(o["codeplugVersion"].toString(), "010209");
             EXPECT_EQ(o["patchVersion"].toInt(), 2);
             EXPECT_EQ(o["addresses"]["A"]["address"].toString(), "1234560");
             EXPECT_EQ(o["addresses"]["C"]["enabled"].toBool(), false);
             EXPECT_TRUE(o["messages"].toArray().isEmpty());
         }},
        {"check --json refused from standard input",
         {"check", "--json", "-"},
         codeplugText(flex),
         1,
         "{",
         {},
         {},
         [](const CliRun& r) {
             // A refused file still prints JSON, with status 1 and accepted false. The single
             // message box is the FLEX refusal, and the addresses object is left out entirely.
             const QJsonObject o = json(r.out);
             EXPECT_EQ(o["status"].toInt(), 1);
             EXPECT_EQ(o["accepted"].toBool(), false);
             const QJsonArray boxes = o["messages"].toArray();
             ASSERT_EQ(boxes.size(), 1);
             EXPECT_EQ(boxes[0]["text"].toString(), "Pager ID is FLEX,Please load file again");
             EXPECT_FALSE(o.contains("addresses"));
         }},
        {"check of empty standard input", {"check", "-"}, {}, 1, {}, "[", {}, {}},
        {"dump standard input",
         {"dump", "-"},
         good,
         0,
         {},
         {},
         {},
         [](const CliRun& r) { EXPECT_TRUE(r.out.contains("CapcodeB               1234561")); }},
        {"new to standard output",
         {"new", "-"},
         {},
         0,
         "S009000056455350524125\r\nS1130000",
         {},
         {},
         [&](const CliRun& r) {
             // new with "-" writes S-records to stdout, 130 lines in total, with nothing on
             // stderr. It does not create a file named "-.dat" in the working directory.
             EXPECT_EQ(r.out.count('\n'), 130);
             EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
             EXPECT_FALSE(QFile::exists("-.dat"));
         }},
        {"edit standard input to standard output",
         {"edit", "-", "--set", "edtCodeB=1000001", "-o", "-"},
         good,
         0,
         "S0",
         {},
         {},
         [&](const CliRun& r) {
             // The output is fed back through diff against b; exit 0 means it equals b, so the
             // edit stored CapcodeB 1000001.
             EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
             // What came out is a codeplug file with the entry in it.
             EXPECT_EQ(runCli({"diff", "-", b}, r.out).exitCode, 0);
         }},
    };
    // The rows run in order, but each is independent: every row starts a fresh process on the
    // files created above.
    for (const auto& c : cases) {
        // Labels any failure with the row's description. The failing stream is also printed next
        // to each assertion.
        SCOPED_TRACE(c.what);
        const CliRun r = runCli(c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exit) << r.err.constData();
        EXPECT_TRUE(r.out.startsWith(c.outStarts)) << r.out.constData();
        EXPECT_TRUE(r.err.startsWith(c.errStarts)) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.errHas)) << r.err.constData();
        if (c.check)
            c.check(r);
    }
}

// Standard output on a full disk: whatever a command prints, a lost line ends with a message and
// a status that is not success; a command that prints nothing is not disturbed.
TEST(CliConventions, AFailedWriteToStandardOutputIsNoSuccess) {
    // Same files as the table test: a is the default, b differs in CapcodeB, and flex.dat is
    // refused.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CodeplugImage other = defaultCodeplug();
    other.setCapcodeAddress(1, 1000001);
    CodeplugImage flex = defaultCodeplug();
    flex.setByte(off::PagerId, 0xF0);
    flex.setByte(off::PagerIdComplement, 0x0F);
    const QString a = writeFile(dir, "a.dat", codeplugText(defaultCodeplug()));
    const QString b = writeFile(dir, "b.dat", codeplugText(other));
    const QString refused = writeFile(dir, "flex.dat", codeplugText(flex));
    const QByteArray message = "tarnholm-cli: cannot write to standard output";
    const struct {
        QStringList args;
        int exit;
        bool complains;
    } cases[] = {
        {{"dump", "--default"}, 1, true},
        {{"dump", "--default", "--json"}, 1, true},
        {{"ports"}, 1, true},
        {{"ports", "--json"}, 1, true},
        {{"check", a}, 1, true},
        {{"check", "--json", a}, 1, true},
        {{"check", "--json", refused}, 1, true}, // refused anyway: its own status stays
        {{"diff", a, b}, 2, true},               // 1 would read as "they differ"
        {{"diff", a, a}, 0, false},              // equal: nothing to print, nothing lost
        {{"--help"}, 1, true},
        {{"--version"}, 1, true},
        {{"read", "--help"}, 1, true},
        {{"edit", "--list-controls"}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        // On Linux, every write to /dev/full fails with "no space left on device", so any output
        // the command tries to print is lost.
        p.setStandardOutputFile("/dev/full");
        p.start(TARNHOLM_CLI, c.args);
        // Allows up to 60 seconds; the process must exit on its own rather than crash, checked
        // next.
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exit) << err.constData();
        // The complaint appears exactly when something was printed and lost. diff a a prints
        // nothing, so it stays silent with status 0.
        EXPECT_EQ(err.contains(message), c.complains) << err.constData();
    }
}

// The simulator reports the same version string as the CLI, with its own program name.
TEST(CliConventions, SimulatorVersion) {
    const CliRun r = runProgram(PAGERSIM_PATH, {"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "tarnholm-pagersim " TARNHOLM_VERSION "\n");
}

// COMn opens ports/COMn beside the program when that link exists: the ports list says so.
TEST(CliConventions, PortsShowsTheLinksBesideTheProgram) {
    // Copies the CLI into a temporary directory, so the "ports" directory beside the program is
    // one this test controls.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath("tarnholm-cli");
    ASSERT_TRUE(QFile::copy(TARNHOLM_CLI, copy));
    ASSERT_TRUE(QDir(dir.path()).mkdir("ports"));
    const QString present = writeFile(dir, "device", "");
    // COM3 links to a file that exists, while COM4 links to a path that is never created (a
    // dangling link).
    ASSERT_TRUE(QFile::link(present, dir.filePath("ports/COM3")));
    ASSERT_TRUE(QFile::link(dir.filePath("unplugged"), dir.filePath("ports/COM4")));

    const CliRun r = runProgram(copy, {"ports"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Linked names list the link and its target; a dangling target is flagged "(missing)".
    const QString com3 = "  COM3   " + dir.filePath("ports/COM3") + " -> " + present + "\n";
    const QString com4 = "  COM4   " + dir.filePath("ports/COM4") + " -> " +
                         dir.filePath("unplugged") + "  (missing)\n";
    EXPECT_TRUE(r.out.contains(com3.toUtf8())) << r.out.constData();
    EXPECT_TRUE(r.out.contains(com4.toUtf8())) << r.out.constData();
    // COM5 has no link, so it falls back to the /dev/ttyS(n-1) device.
    EXPECT_TRUE(r.out.contains("  COM5   /dev/ttyS4"));

    // --port COM4 names that link; its device is missing, so the message points to the list.
    const CliRun read = runProgram(copy, {"read", "--port", "COM4", "-o", dir.filePath("x")});
    // Opening COM4 follows the dangling link. This fails with status 1 and points the user to the
    // ports list.
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_TRUE(read.err.contains("run 'tarnholm-cli ports'")) << read.err.constData();
}
