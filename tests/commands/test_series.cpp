// A series through the command layer: pager after pager against simulated pagers in virtual
// time, with a real codeplug file and a real log.

#include "SeriesStation.h"

#include "commands/FileLock.h"

#include <set>

using namespace series_test;
using sim::Exchange;
using sim::Fault;
using sim::FaultKind;

namespace {

std::vector<std::string> codeA(const std::vector<SeriesLogEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.capcodes[0]);
    return out;
}

std::vector<std::string> results(const std::vector<SeriesLogEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.result);
    return out;
}

// The CSV log with writes that fail on demand, as on a full disk.
class FailingLedger : public Ledger {
public:
    FailingLedger(Ledger& inner) : m_inner(inner) {}
    int failReserveAt = 0; // the nth reservation fails (1-based); 0 none
    int failRecordAt = 0;  // the nth result fails
    std::optional<SeriesHistory> replay(std::string& error) override {
        return m_inner.replay(error);
    }
    bool reserve(const SeriesLogEntry& unit, std::string& error) override {
        if (++m_reserves == failReserveAt) {
            error = "No space left on device";
            return false;
        }
        return m_inner.reserve(unit, error);
    }
    bool record(const SeriesLogEntry& unit, std::string& error) override {
        if (++m_records == failRecordAt) {
            error = "No space left on device";
            return false;
        }
        return m_inner.record(unit, error);
    }
    std::string describe() const override { return m_inner.describe(); }

private:
    Ledger& m_inner;
    int m_reserves = 0;
    int m_records = 0;
};

} // namespace

// Unit 2's pager refuses block 1 after block 0 went in: it may hold its addresses, so they are
// never handed out again. Unit 3's pager fails before anything is written: its addresses go to
// the next pager. Every write is preceded by its reservation.
TEST(Series, APagerThatWasWrittenKeepsItsAddressesOneThatWasNotHandsThemOn) {
    Folder folder("failing");
    const fs::path file = folder.codeplug(1234560);
    Station station;
    station.faultsFor = [](int nth) {
        if (nth == 2)
            return std::vector<Fault>{Fault{FaultKind::Nak, Exchange::Write, 0x0100, 1}};
        if (nth == 3)
            return std::vector<Fault>{Fault{FaultKind::WrongSum, Exchange::Read, 0x01F7, 1}};
        return std::vector<Fault>{};
    };
    const SeriesResult r = runOn({&station}, folder.log(), requestFor(file, 3));

    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.status, CommandStatus::Ok);
    EXPECT_EQ(r.programmedNow, 3);
    EXPECT_EQ(r.failedNow, 2);
    EXPECT_EQ(linesOf(folder.log()).front(), kSeriesLogHeader);
    const auto entries = entriesOf(folder.log());
    EXPECT_EQ(results(entries), (std::vector<std::string>{"reserved", "programmed", "reserved",
                                                          "partly-written", "failed", "reserved",
                                                          "programmed", "reserved", "programmed"}));
    EXPECT_EQ(codeA(entries),
              (std::vector<std::string>{"1234560", "1234560", "1234562", "1234562", "1234564",
                                        "1234564", "1234564", "1234566", "1234566"}));
    EXPECT_EQ(entries[0].unit, entries[1].unit);
    EXPECT_NE(entries[0].unit, entries[2].unit);
    EXPECT_EQ(entries[0].file, seriesFileIdentity(file));
    EXPECT_EQ(entries[0].serialNumber, "SIM0000001"); // known before the first write
    EXPECT_EQ(entries[1].port, "sim1");
    EXPECT_EQ(entries[1].firmware, "TPS-PAGER  010205");
    EXPECT_EQ(entries[1].frequency, station.editor.text("edtFrequency"));
    EXPECT_EQ(entries[1].message, "Codeplug  Programmed  Successfully!");
    EXPECT_EQ(entries[3].message, "Programing Fail / " + std::string(kPartlyWritten));
    EXPECT_EQ(entries[4].message, "Programming Fail");

    ASSERT_EQ(station.pagers.size(), 5u);
    EXPECT_EQ(station.pagers[0]->image().capcodeAddress(0), 1234560u);
    EXPECT_EQ(station.pagers[3]->image().capcodeAddress(0), 1234564u);
    EXPECT_EQ(station.pagers[4]->image().capcodeAddress(0), 1234566u);
    EXPECT_EQ(station.pagers[2]->countOf(Exchange::Write), 0);
    // The file moved on past every address a pager may hold, and not further.
    EXPECT_EQ(addressInFile(file), 1234568);
}

// A run ended while waiting for its third pager; then a run that was killed after reserving
// 1234564 (no result) and while writing its next line. The resume lists the open reservation,
// counts it, and never hands its addresses out again.
TEST(Series, ResumeNeverRepeatsAnAddressAPagerMayHold) {
    Folder folder("resume");
    const fs::path file = folder.codeplug(1234560);
    {
        Station station;
        station.before = [](int nth) { return nth < 3; };
        const SeriesResult r = runOn({&station}, folder.log(), requestFor(file, 6));
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.status, CommandStatus::Failed);
        EXPECT_EQ(r.programmedNow, 2);
        EXPECT_EQ(r.notes,
                  std::vector<std::string>{"sim1: ended while waiting for the next pager."});
    }
    EXPECT_EQ(addressInFile(file), 1234564);
    SeriesLogEntry crashed = entriesOf(folder.log()).front();
    crashed.unit = "killed-1";
    crashed.capcodes[0] = "1234564";
    crashed.serialNumber = "CRASHED001";
    {
        std::ofstream out(folder.log(), std::ios::app | std::ios::binary);
        out << formatLogLine(crashed) << "\n" << formatLogLine(crashed).substr(0, 30);
    }
    std::string error;
    const auto before = readSeriesLog(folder.log(), seriesFileIdentity(file), error);
    ASSERT_TRUE(before) << error;
    EXPECT_EQ(before->programmed, 3);
    ASSERT_EQ(before->unknown.size(), 1u);
    const auto lines = unknownUnitLines(*before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Unit killed-1 on sim1 (serial CRASHED001, A 1234564 B 1234561 F 1234565, "
                        "reserved "
                        "2026-12-12T20:00:00Z) has no result: that pager may hold these "
                        "addresses, which are not handed out again. Check it (read it) and "
                        "program it again if needed.");

    Station station;
    SeriesRequest request = requestFor(file, 6);
    request.resume = true;
    const SeriesResult r = runOn({&station}, folder.log(), request);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.programmedNow, 3);
    EXPECT_EQ(r.programmed, 6);
    std::vector<u32> held;
    for (const auto& p : station.pagers)
        held.push_back(p->image().capcodeAddress(0));
    EXPECT_EQ(held, (std::vector<u32>{1234566, 1234568, 1234570}));
    EXPECT_EQ(addressInFile(file), 1234572);

    // A resume of a complete series programs nothing.
    Station again;
    const SeriesResult none = runOn({&again}, folder.log(), request);
    EXPECT_TRUE(none.complete);
    EXPECT_EQ(none.programmedNow, 0);
    EXPECT_EQ(again.pagers.front()->countOf(Exchange::Write), 0);
}

// A log that cannot take the reservation: that pager is not written and the series ends. A log
// that cannot take a result: the pager was programmed under its reservation, the series ends, and
// a resume lists the unit for checking.
TEST(Series, ALogThatCannotBeWrittenNeverLetsAnAddressOutTwice) {
    for (const bool reserveFails : {true, false}) {
        SCOPED_TRACE(reserveFails);
        Folder folder("full");
        const fs::path file = folder.codeplug(1234560);
        std::string error;
        const auto log = SeriesLog::open(folder.log(), seriesFileIdentity(file), error);
        ASSERT_TRUE(log) << error;
        FailingLedger ledger(*log);
        (reserveFails ? ledger.failReserveAt : ledger.failRecordAt) = 2;
        Station station;
        std::vector<SeriesPort> ports{station.seriesPort("sim1")};
        const SeriesResult r =
            runSeries(ports, ledger, SeriesHistory{}, requestFor(file, 3), fixedTimeHooks());
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.programmed, reserveFails ? 1 : 2);
        ASSERT_EQ(station.pagers.size(), 2u);
        ASSERT_FALSE(r.notes.empty());
        if (reserveFails) {
            EXPECT_EQ(station.pagers[1]->countOf(Exchange::Write), 0);
            EXPECT_EQ(station.prompter.boxes.back().text,
                      "The addresses of this pager could not be reserved in the log " +
                          folder.log().string() +
                          " (No space left on device). The pager was not changed.");
            EXPECT_EQ(r.notes.back(),
                      "The series ended: cannot write the log " + folder.log().string() + ".");
            EXPECT_EQ(addressInFile(file), 1234562);
        } else {
            EXPECT_EQ(station.pagers[1]->image().capcodeAddress(0), 1234562u);
            EXPECT_EQ(r.notes.back(),
                      "The series ended: cannot write the log " + folder.log().string() +
                          " (No space left on device). The last pager's addresses were "
                          "reserved before it was written; a resumed series lists it for "
                          "checking.");
            const auto after = log->replay(error);
            ASSERT_TRUE(after);
            ASSERT_EQ(after->unknown.size(), 1u);
            EXPECT_EQ(after->unknown[0].capcodes[0], "1234562");
            EXPECT_TRUE(after->isUsed(0, 1234562));
        }
    }
}

TEST(SeriesLog, LinesRoundTripAndTornOrForeignLinesAreSkipped) {
    SeriesLogEntry e;
    e.time = "2026-12-12T20:00:00Z";
    e.unit = "20261212T200000Z-42-1";
    e.port = "/dev/ttyUSB0";
    e.file = "/bench/series.dat";
    e.serialNumber = "QKAPAAB123";
    e.firmware = "TPS-PAGER  010205";
    e.capcodes = {"1234560", "", "0000009", "", "", "2000000"};
    e.frequency = "930.5125";
    e.result = "failed";
    e.message = "Programing Fail / \"quoted\", with a comma\nand a break";
    const std::string line = formatLogLine(e);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto back = parseLogLine(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->capcodes, e.capcodes);
    EXPECT_EQ(back->unit, e.unit);
    EXPECT_EQ(back->file, e.file);
    EXPECT_EQ(back->message, "Programing Fail / \"quoted\", with a comma and a break");
    EXPECT_EQ(formatLogLine(*back), line);

    // A line of the earlier layout (no unit, no file) is still read.
    const auto earlier = parseLogLine("2026-12-01T10:00:00Z,COM1,QKAPAAB123,TPS,1234560,,,,,,"
                                      "930.5125,programmed,ok");
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->capcodes[0], "1234560");
    EXPECT_TRUE(earlier->file.empty());

    for (const std::string& bad :
         {std::string(kSeriesLogHeader), line.substr(0, line.size() - 5),
          line.substr(0, line.find(",failed")), std::string("a,b,c"), std::string(""),
          line.substr(0, line.find("failed")) + "fine," + "x"}) {
        EXPECT_FALSE(parseLogLine(bad)) << bad;
    }
}

// Replaying records: what counts for this file, what is used whatever the file, and which
// reservations are still open.
TEST(SeriesLog, ReplayCountsThisFileAndKeepsEveryHeldAddress) {
    auto rec = [](std::string unit, std::string file, std::string address, std::string result) {
        SeriesLogEntry e;
        e.unit = std::move(unit);
        e.file = std::move(file);
        e.capcodes[0] = std::move(address);
        e.result = std::move(result);
        return e;
    };
    const std::vector<SeriesLogEntry> records = {
        rec("1", "/a.dat", "0000100", "reserved"),
        rec("1", "/a.dat", "0000100", "programmed"),
        rec("2", "/a.dat", "0000101", "reserved"),
        rec("2", "/a.dat", "0000101", "partly-written"),
        rec("3", "/a.dat", "0000102", "failed"),   // never written: free again
        rec("4", "/a.dat", "0000103", "reserved"), // no result: unknown
        rec("5", "/b.dat", "0000200", "reserved"),
        rec("5", "/b.dat", "0000200", "programmed-unconfirmed"),
        rec("", "", "0000300", "programmed"), // earlier layout: every file's
    };
    const SeriesHistory a = replayRecords(records, "/a.dat");
    EXPECT_EQ(a.programmed, 3); // 1, the unknown 4 and the earlier line
    EXPECT_EQ(a.failed, 2);
    ASSERT_EQ(a.unknown.size(), 1u);
    EXPECT_EQ(a.unknown[0].unit, "4");
    for (const u32 used : {100u, 101u, 103u, 200u, 300u})
        EXPECT_TRUE(a.isUsed(0, used)) << used;
    EXPECT_FALSE(a.isUsed(0, 102));
    const SeriesHistory b = replayRecords(records, "/b.dat");
    EXPECT_EQ(b.programmed, 2);
    EXPECT_TRUE(b.unknown.empty());
    EXPECT_TRUE(b.isUsed(0, 103));
}

// A second run on the same file (or log) is refused at once and told who holds it; the lock goes
// with its holder.
TEST(FileLock, ASecondHolderIsRefusedWithTheFirstOnesProcess) {
    Folder folder("lock");
    const fs::path file = folder.codeplug(100);
    std::string error;
    auto first = FileLock::acquire(file, error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(FileLock::acquire(file, error));
    EXPECT_EQ(error, file.string() + " is in use by another programming run (process " +
                         std::to_string(::getpid()) + "); wait for it to end, or stop it first.");
    first.reset();
    EXPECT_FALSE(fs::exists(FileLock::lockPathOf(file)));
    EXPECT_TRUE(FileLock::acquire(file, error)) << error;
}

// Polling: the pager just programmed answers, is taken off (silent), then the next one answers.
TEST(Series, PollingWaitsForTheOldPagerToGoAndTheNextToAnswer) {
    Station b;
    b.pager().addFault(Fault{FaultKind::Silence, Exchange::Version, -1, 2});
    b.pager().addFault(Fault{FaultKind::Silence, Exchange::Version, -1, 3});
    EXPECT_TRUE(waitForPagerByPolling(b.session, true, 500));
    EXPECT_EQ(b.pager().countOf(Exchange::Version), 4);
    // The first pager of a series is taken as soon as it answers.
    EXPECT_TRUE(waitForPagerByPolling(b.session, false, 500));
    EXPECT_EQ(b.pager().countOf(Exchange::Version), 5);

    b.stop.request();
    EXPECT_FALSE(waitForPagerByPolling(b.session, false, 500));
}

// A port that cannot be opened says so through its own box; the unit's line still tells why.
TEST(Series, AUnitOnAPortThatCannotBeOpenedIsLoggedWithWhy) {
    Folder folder("closed");
    const fs::path file = folder.codeplug(1234560);
    Station station;
    station.session.reopen = [] { return false; };
    SeriesRequest request = requestFor(file, 1);
    request.retireAfter = 1;
    const SeriesResult r = runOn({&station}, folder.log(), request);
    EXPECT_FALSE(r.complete);
    const auto entries = entriesOf(folder.log());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].result, "failed");
    EXPECT_EQ(entries[0].message, "The port sim1 could not be opened.");
    EXPECT_EQ(addressInFile(file), 1234560); // nothing was handed out for good
}
