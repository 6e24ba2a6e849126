// tarnholm-cli read and program against tarnholm-pagersim on a real pseudo-terminal, in real time.

#include "../common/PagersimProcess.h"
#include "CliRunner.h"

#include "codeplug/CodeplugImage.h"
#include "codeplug/DefaultCodeplug.h"
#include "files/SRecord.h"
#include "link/PagerSequences.h"
#include "patches/Patches.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

using namespace tarnholm;

namespace {

struct Pagersim : PagersimProcess {
    explicit Pagersim(const QStringList& args) : PagersimProcess(PAGERSIM_PATH, args) {}
};

// The image a codeplug file holds, by its S1 records.
std::optional<CodeplugImage> imageOf(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    CodeplugImage::Bytes bytes{};
    if (parseSRecords(s.str(), bytes).status != ParseStatus::Ok)
        return std::nullopt;
    return CodeplugImage(bytes);
}

} // namespace

TEST(CliPager, ReadThenProgramAPagerEndToEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("pager");
    const QString dump = dir.filePath("after.dat");
    Pagersim sim({"--link", link, "--serial", "QKAPAAB123", "--firmware", "TPS-PAGER  010206",
                  "--dump", dump});
    ASSERT_FALSE(sim.device.isEmpty());

    const QString file = dir.filePath("series.dat");
    const CliRun read = runCli({"read", "--port", link, "-o", file});
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    EXPECT_TRUE(read.err.contains("[Information]\nCodeplug  has  been  Read!\n\n"));
    // A pseudo-terminal has no modem lines; that is expected and said only with -v.
    EXPECT_FALSE(read.err.contains("DTR/RTS"));

    // Program it back with the addresses advancing for the next pager.
    const QString trace = dir.filePath("program.trace");
    const CliRun program =
        runCli({"program", "--port", link, file, "--increment", "2", "--trace", trace, "-v"});
    ASSERT_EQ(program.exitCode, 0) << program.err.constData();
    EXPECT_TRUE(program.err.contains("tarnholm-cli: note: DTR/RTS cannot be asserted on "));
    EXPECT_TRUE(program.err.contains("[Information]\nCodeplug  Programmed  Successfully!\n\n"));
    EXPECT_TRUE(program.out.contains("Code A: 1234562"));
    ASSERT_TRUE(sim.stop());

    // The simulated pager holds the patch for its firmware, our stamp, valid checksums and
    // divider words that still give the codeplug's frequency.
    const auto held = imageOf(dump);
    ASSERT_TRUE(held);
    const Patch* patch = patchForFirmware(10206);
    for (std::size_t i = 0; i < patch->bytes.size(); ++i)
        ASSERT_EQ(held->byte(1536 + int(i)), patch->bytes[i]) << i;
    EXPECT_EQ(held->codeplugStampText(), "010209");
    EXPECT_EQ(held->word16(254), held->configChecksum());
    EXPECT_EQ(held->word16(509), held->alertChecksum());
    EXPECT_EQ(held->synthR(), defaultCodeplug().synthR());
    EXPECT_EQ(held->synthN(), defaultCodeplug().synthN());
    EXPECT_EQ(held->serialNumber(), "QKAPAAB123");
    EXPECT_EQ(held->capcodeAddress(0), 1234560u);

    // The file now holds the next pager's addresses; the old one is kept as .bak.
    const auto next = imageOf(file);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->capcodeAddress(0), 1234562u);
    EXPECT_EQ(next->capcodeAddress(1), 1234563u);
    EXPECT_TRUE(QFile::exists(file + ".bak"));

    // The trace holds every byte both ways and every pause.
    QFile t(trace);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QByteArray lines = t.readAll();
    EXPECT_TRUE(lines.contains(" > 53\n"));
    EXPECT_TRUE(lines.contains(" < 06\n"));
    EXPECT_TRUE(lines.contains(" pause 500\n"));
}

TEST(CliPager, RefusedPagerEndsWithItsMessage) {
    QTemporaryDir dir;
    const QString link = dir.filePath("pager");
    Pagersim sim({"--link", link, "--stamp", "010210"});
    ASSERT_FALSE(sim.device.isEmpty());
    const CliRun read = runCli({"read", "--port", link, "-o", dir.filePath("x")});
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_EQ(read.err.count("\n[") + (read.err.startsWith("[") ? 1 : 0), 1);
    EXPECT_TRUE(read.err.contains("[Warning]\nThis pager has been programmed with a later\nPPS "
                                  "version. It cannot be read by this PPS.\n\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath("x.dat")));

    // A silent port: the protocol-error box, answered Cancel without a terminal.
    const CliRun none = runCli({"read", "--port", dir.filePath("nothing"), "-o", "y"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(runCli({"read", "-o", "y"}).exitCode, 2);
    EXPECT_EQ(runCli({"program", "--port", link, "a.dat", "--increment", "9"}).exitCode, 2);
}

TEST(CliPager, ATraceThatCannotBeWrittenCompletelyIsReported) {
    QTemporaryDir dir;
    const QString link = dir.filePath("pager");
    Pagersim sim({"--link", link});
    ASSERT_FALSE(sim.device.isEmpty());
    const CliRun read =
        runCli({"read", "--port", link, "-o", dir.filePath("x"), "--trace", "/dev/full"});
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_TRUE(read.err.contains("the trace file /dev/full could not be written completely"))
        << read.err.constData();
    // The codeplug itself was read and saved.
    EXPECT_TRUE(QFile::exists(dir.filePath("x.dat")));
}

TEST(CliPager, InterruptedTwiceDuringTheBlockWritesEndsWithThePartlyWrittenStatus) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("pager");
    Pagersim sim({"--link", link});
    ASSERT_FALSE(sim.device.isEmpty());
    const QString file = dir.filePath("x.dat");
    ASSERT_EQ(runCli({"new", file}).exitCode, 0);

    const QString trace = dir.filePath("program.trace");
    QProcess cli;
    cli.start(TARNHOLM_CLI, {"program", "--port", link, file, "--trace", trace});
    ASSERT_TRUE(cli.waitForStarted());
    // Block 0 is stored once the programmer has sent its 263 bytes after the 49 bytes of the
    // checks before it; block 1 takes the next 262. Interrupt in the middle of block 1.
    auto sentBytes = [&] {
        QFile t(trace);
        if (!t.open(QIODevice::ReadOnly))
            return 0;
        return int(t.readAll().count(" > "));
    };
    for (int i = 0; i < 1500 && sentBytes() < 380 && cli.state() == QProcess::Running; ++i)
        cli.waitForFinished(20);
    ASSERT_EQ(cli.state(), QProcess::Running);
    // One Ctrl-C waits for the whole codeplug; the second one stops at once.
    ::kill(pid_t(cli.processId()), SIGINT);
    QByteArray err;
    cli.setReadChannel(QProcess::StandardError);
    while (!err.contains("Press Ctrl-C again") && cli.waitForReadyRead(5000))
        err += cli.readAllStandardError();
    ASSERT_TRUE(err.contains("Press Ctrl-C again")) << err.constData();
    ::kill(pid_t(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(10000));
    err += cli.readAllStandardError();
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 3) << err.constData();
    EXPECT_TRUE(err.contains("[Warning]\nThe pager now holds a partly written codeplug. Program it "
                             "again before using it.\n\n"))
        << err.constData();
    // It stopped within block 1: nothing after it went out.
    EXPECT_LT(sentBytes(), 49 + 263 + 262);
}

// --json gives the result to a script; -q leaves only what went wrong, -v adds the link summary;
// without a terminal the gauge is a line per tenth.
TEST(CliPager, JsonQuietVerboseAndProgressLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("pager");
    // Three resets answered with the model text and a NAK: written, but the restart unconfirmed.
    const QString modelThenNak = "52513733392D15";
    Pagersim sim({"--link", link, "--serial", "QKAPAAB123", "--firmware", "TPS-PAGER  010206",
                  "--reset-answers", QStringList(3, modelThenNak).join(',')});
    ASSERT_FALSE(sim.device.isEmpty());

    const QString file = dir.filePath("x.dat");
    const CliRun read = runCli({"read", "--port", link, "-o", file, "--json", "-v"});
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    const QJsonObject r = QJsonDocument::fromJson(read.out).object();
    EXPECT_EQ(r["command"].toString(), "read");
    EXPECT_EQ(r["status"].toInt(), 0);
    EXPECT_EQ(r["file"].toString(), file);
    EXPECT_EQ(r["pager"]["firmware"].toString(), "TPS-PAGER  010206");
    EXPECT_EQ(r["pager"]["firmwareVersion"].toInt(), 10206);
    EXPECT_EQ(r["addresses"]["A"]["address"].toString(), "1234560");
    ASSERT_EQ(r["messages"].toArray().size(), 1);
    EXPECT_EQ(r["messages"][0]["text"].toString(), "Codeplug  has  been  Read!");
    EXPECT_TRUE(read.err.contains("tarnholm-cli read: 50%, ")) << read.err.constData();
    EXPECT_TRUE(read.err.contains("tarnholm-cli read: " + link.toUtf8() + ": 54 bytes sent, "))
        << read.err.constData();

    const CliRun program =
        runCli({"program", "--port", link, file, "--increment", "1", "--json", "-q"});
    EXPECT_EQ(program.exitCode, 4) << program.err.constData();
    const QJsonObject p = QJsonDocument::fromJson(program.out).object();
    EXPECT_EQ(p["status"].toInt(), 4);
    EXPECT_EQ(p["result"].toString(), "resetUnconfirmed");
    EXPECT_EQ(p["resetConfirmed"].toBool(), false);
    EXPECT_EQ(p["partlyWritten"].toBool(), false);
    EXPECT_EQ(p["pagerTouched"].toBool(), true);
    EXPECT_EQ(p["pager"]["serialNumber"].toString(), "QKAPAAB123");
    EXPECT_EQ(p["addresses"]["B"]["address"].toString(), "1234561");
    EXPECT_EQ(p["nextAddresses"]["B"]["address"].toString(), "1234562");
    EXPECT_EQ(p["nextAddressesSaved"].toBool(), true);
    const QJsonArray boxes = p["messages"].toArray();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]["text"].toString(), "Codeplug  Programmed  Successfully!");
    EXPECT_EQ(boxes[1]["text"].toString(), QString(kResetUnconfirmed));
    // Quiet: the warning only, no information box, no progress.
    EXPECT_EQ(program.err.toStdString(), "[Warning]\n" + std::string(kResetUnconfirmed) + "\n\n");

    // Quiet: the replace question --yes answered is not printed either.
    const CliRun again = runCli({"read", "--port", link, "-o", file, "-q", "--yes"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.err.isEmpty()) << again.err.constData();
    EXPECT_EQ(again.out, file.toUtf8() + "\n");
    EXPECT_TRUE(QFile::exists(file + ".bak"));
}
