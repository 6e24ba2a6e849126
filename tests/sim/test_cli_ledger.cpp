// tarnholm-cli's ledger options: a series takes exactly one of --log and --ledger, a shared ledger
// needs the series' name and never a password in its address, all refused before any port opens;
// and the ledger command on a CSV log (per series: reserved, programmed, failed, unknown units,
// and the open reservations listed).

#include "../common/ScratchFolder.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One scratch folder per test.
struct ScratchDir : ScratchFolder {
    ScratchDir() : ScratchFolder("tarnholm-cliledger") {}
};

struct CliResult {
    int exitCode = -1;
    QString err;
    QString out;
};

CliResult runCli(const QStringList& args) {
    QProcess p;
    p.start(TARNHOLM_CLI, args);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()),
            QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

TEST(CliLedger, LedgerOptionsAreCheckedBeforeAnyPortIsOpened) {
    ScratchDir dir;
    const QString log = dir / "l.csv";
    const QString uri = "postgresql://bench@db.example/tarnholm";
    struct Case {
        QStringList args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--series", "2", "--log", log, "--ledger", uri, "--series-name", "S"},
         "give --log or --ledger, not both"},
        {{"--series", "2"}, "a series needs --log FILE or --ledger URI"},
        {{"--series", "2", "--ledger", uri},
         "--ledger needs --series-name NAME, the name every bench gives for the series"},
        {{"--series", "2", "--log", log, "--series-name", "S"},
         "--series-name belongs to --ledger (a log knows a series by its file)"},
        {{"--series", "2", "--ledger", "postgresql://bench:secret@db.example/tarnholm",
          "--series-name", "S"},
         "the ledger address holds a password"},
        {{"--series", "2", "--ledger", "host=db.example password=secret", "--series-name", "S"},
         "the ledger address holds a password"},
        {{"--series", "2", "--ledger", uri, "--series-name", " "}, "--series-name takes a name"},
        {{"--ledger", uri, "--series-name", "S"}, "belong to --series"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r =
            runCli(QStringList{"program", "--port", dir / "nothing", dir / "job.dat"} + c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    for (const QStringList& args :
         {QStringList{}, QStringList{"--log", log, "--ledger", uri},
          QStringList{"--ledger", "postgresql://bench:secret@db.example/tarnholm"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliResult r = runCli(QStringList{"ledger"} + args);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("tarnholm-cli ledger: ")) << r.err.toStdString();
    }
    EXPECT_FALSE(fs::exists(log.toStdString()));
}

// Two series files in one log: unit 1 of a.dat programmed, unit 2 partly written, unit 3 failed
// after its reservation, unit 4 failed before any, unit 5 reserved and never heard of again (a
// killed run); b.dat's one unit programmed without confirming the restart.
TEST(CliLedger, TheLedgerCommandCountsEachSeriesOfALogAndListsItsOpenReservations) {
    ScratchDir dir;
    const QString a = dir / "a.dat";
    const QString b = dir / "b.dat";
    const QString log = dir / "series.csv";
    const auto line = [](const QString& unit, const QString& file, const QString& address,
                         const QString& result) {
        return "2026-12-12T20:00:00Z," + unit + ",/dev/ttyUSB0," + file + ",SER" + unit +
               ",TPS-PAGER  010205," + address + ",,,,,,439.9875," + result + ",\n";
    };
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("time,unit,port,file,serial,firmware,code_a,code_b,code_c,code_d,code_e,code_f,"
             "frequency,result,message\n" +
             line("r-1", a, "1234560", "reserved") + line("r-1", a, "1234560", "programmed") +
             line("r-2", a, "1234561", "reserved") + line("r-2", a, "1234561", "partly-written") +
             line("q-1", b, "2000000", "reserved") +
             line("q-1", b, "2000000", "programmed-unconfirmed") +
             line("r-3", a, "1234562", "reserved") + line("r-3", a, "1234562", "failed") +
             line("r-4", a, "1234563", "failed") + line("r-5", a, "1234563", "reserved"))
                .toUtf8());
    f.close();

    const QString unknown =
        "  Unit r-5 on /dev/ttyUSB0 (serial SERr-5, A 1234563, reserved 2026-12-12T20:00:00Z) has "
        "no result: that pager may hold these addresses, which are not handed out again. Check "
        "it (read it) and program it again if needed.\n";
    const QString aLine =
        a + ": 4 reserved, 1 programmed, 3 failed (1 partly written), 1 unknown\n";
    const QString bLine =
        b + ": 1 reserved, 1 programmed, 0 failed (0 partly written), 0 unknown\n";

    CliResult r = runCli({"ledger", "--log", log});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, aLine + unknown + bLine);
    r = runCli({"ledger", "--log", log, "--series", b});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, bLine);

    r = runCli({"ledger", "--log", dir / "missing.csv"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tarnholm-cli ledger: cannot read the log " + dir / "missing.csv" + "\n");
}
