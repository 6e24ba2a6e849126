// The series ledger on PostgreSQL against a private server: what it replays equals what the CSV
// log replays for the same records, a reservation holding another unit's address is refused and
// leaves nothing behind, and benches starting together on a new database all find the tables and
// never both get one address. Skips when the server cannot start.

#include "commands/PgLedger.h"

#include "../common/PgTestServer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <thread>
#include <unistd.h>

using namespace tarnholm;
using namespace tarnholm::commands;
namespace fs = std::filesystem;

namespace {

constexpr std::array<bool, kCodeCount> kBShared{false, true, false, false, false, false};
constexpr std::array<bool, kCodeCount> kNoneShared{};

SeriesLogEntry unit(const std::string& id, const std::string& series, const std::string& a,
                    const std::string& b = {}) {
    SeriesLogEntry e;
    e.time = "2026-12-12T20:00:00Z";
    e.unit = id;
    e.port = "/dev/ttyUSB0";
    e.file = series;
    e.serialNumber = "SER" + id;
    e.capcodes[0] = a;
    e.capcodes[1] = b;
    e.result = "reserved";
    return e;
}

SeriesLogEntry withResult(SeriesLogEntry e, const std::string& result) {
    e.result = result;
    e.message = "done";
    return e;
}

class PgLedgerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new PgTestServer; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server->started())
            GTEST_SKIP() << "no private PostgreSQL server: " << server->why();
    }

    // A new database for this test; its address.
    static std::string newDatabase(const std::string& name) {
        PGconn* conn = PQconnectdb(server->address().c_str());
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
        PQclear(r);
        PQfinish(conn);
        return server->address(name);
    }

    static std::unique_ptr<PgLedger> open(const std::string& address, const std::string& series,
                                          const std::array<bool, kCodeCount>& shared) {
        std::string error;
        auto ledger = PgLedger::open(address, series, shared, error);
        EXPECT_TRUE(ledger) << error;
        return ledger;
    }

    static PgTestServer* server;
};

PgTestServer* PgLedgerTest::server = nullptr;

std::vector<std::string> unitsOf(const std::vector<SeriesLogEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.unit + ":" + e.capcodes[0]);
    return out;
}

} // namespace

// Addresses with a password in them are refused before anything connects; anything else libpq
// reads is taken (the password then comes from ~/.pgpass, PGPASSFILE or a service file).
TEST(PgLedgerAddress, APasswordInTheAddressIsRefusedBeforeConnecting) {
    struct Case {
        const char* address;
        bool refused;
        const char* says;
    };
    const Case cases[] = {
        {"postgresql://bench:secret@db.example/tarnholm", true, "holds a password"},
        {"postgresql://bench@db.example/tarnholm?password=secret", true, "holds a password"},
        {"host=db.example dbname=tarnholm password=secret", true, "holds a password"},
        {"host=db.example dbname", true, "cannot be used"},
        {"postgresql://bench@db.example:5433/tarnholm?sslmode=require", false, ""},
        {"postgresql:///tarnholm?host=/run/postgresql&passfile=/etc/bench.pgpass", false, ""},
        {"service=benches", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto why = checkLedgerAddress(c.address);
        ASSERT_EQ(why.has_value(), c.refused);
        if (c.refused) {
            EXPECT_NE(why->find(c.says), std::string::npos) << *why;
            std::string error;
            EXPECT_FALSE(PgLedger::open(c.address, "S", kNoneShared, error));
            EXPECT_EQ(error, *why);
        }
    }
}

// The same records written to the CSV log and to the database (two series, S and T, on two
// connections as two benches would) replay to the same history of S: programmed (an open
// reservation counts), failed (partly written, failed after its reservation, failed before
// any), every address any pager may hold, and the open reservations.
TEST_F(PgLedgerTest, ReplayEqualsTheCsvLogsForTheSameRecords) {
    const std::string address = newDatabase("parity");
    const auto s = open(address, "S", kBShared);
    const auto t = open(address, "T", kNoneShared);
    ASSERT_TRUE(s && t);
    const fs::path dir =
        fs::temp_directory_path() / ("tarnholm-pgparity-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string error;
    const auto log = SeriesLog::open(dir / "series.csv", "S", error);
    ASSERT_TRUE(log) << error;

    struct Step {
        Ledger* pg;
        SeriesLogEntry entry;
        bool reserve;
    };
    const SeriesLogEntry u1 = unit("u1", "S", "100", "500");
    const SeriesLogEntry u2 = unit("u2", "S", "101", "500");
    const SeriesLogEntry t1 = unit("t1", "T", "200", "600");
    const SeriesLogEntry u3 = unit("u3", "S", "102", "500");
    const SeriesLogEntry u4 = unit("u4", "S", "103", "500");
    const SeriesLogEntry u5 = unit("u5", "S", "104", "500");
    const SeriesLogEntry t2 = unit("t2", "T", "201", "601");
    const std::vector<Step> steps = {
        {s.get(), u1, true},
        {s.get(), withResult(u1, "programmed"), false},
        {s.get(), u2, true},
        {t.get(), t1, true},
        {s.get(), withResult(u2, "partly-written"), false},
        {t.get(), withResult(t1, "programmed-unconfirmed"), false},
        {s.get(), u3, true},
        {s.get(), withResult(u3, "failed"), false},
        {s.get(), withResult(u4, "failed"), false}, // failed before its reservation
        {s.get(), u5, true},                        // killed: no result
        {t.get(), t2, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.entry.unit + " " + step.entry.result);
        EXPECT_TRUE(step.reserve ? step.pg->reserve(step.entry, error)
                                 : step.pg->record(step.entry, error))
            << error;
        EXPECT_TRUE(step.reserve ? log->reserve(step.entry, error) : log->record(step.entry, error))
            << error;
    }

    const auto fromCsv = log->replay(error);
    ASSERT_TRUE(fromCsv) << error;
    const auto fromPg = s->replay(error);
    ASSERT_TRUE(fromPg) << error;
    for (const SeriesHistory* h : {&*fromCsv, &*fromPg}) {
        EXPECT_EQ(h->programmed, 2);
        EXPECT_EQ(h->failed, 3);
        EXPECT_EQ(h->used[0], (std::set<u32>{100, 101, 102, 104, 200, 201}));
        EXPECT_EQ(h->used[1], (std::set<u32>{500, 600, 601}));
        EXPECT_EQ(unitsOf(h->unknown), std::vector<std::string>{"u5:104"});
    }
    ASSERT_EQ(fromPg->unknown.size(), 1u);
    EXPECT_EQ(fromPg->unknown[0].serialNumber, "SERu5");
    EXPECT_EQ(fromPg->unknown[0].file, "S");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(fromPg->unknown[0].port, std::string(host) + ":/dev/ttyUSB0"); // which bench
    const auto ofT = t->replay(error);
    ASSERT_TRUE(ofT) << error;
    EXPECT_EQ(ofT->programmed, 2);
    EXPECT_EQ(ofT->failed, 0);
    EXPECT_EQ(unitsOf(ofT->unknown), std::vector<std::string>{"t2:201"});
    fs::remove_all(dir);
}

// Series S hands out code A one per pager and shares code B; series T hands out both one per
// pager. A reservation holding an address another unit holds is refused, says whose it is, and
// writes nothing; codes a series shares are not checked.
TEST_F(PgLedgerTest, AReservationHoldingAnotherUnitsAddressIsRefusedAndWritesNothing) {
    const std::string address = newDatabase("refusals");
    const auto s = open(address, "S", kBShared);
    const auto t = open(address, "T", kNoneShared);
    ASSERT_TRUE(s && t);
    std::string error;
    ASSERT_TRUE(s->reserve(unit("s1", "S", "100", "500"), error)) << error;

    struct Case {
        PgLedger* ledger;
        SeriesLogEntry entry;
        const char* refusal; // empty: reserved
    };
    const Case cases[] = {
        {s.get(), unit("s2", "S", "101", "500"), ""}, // S shares B
        {t.get(), unit("t1", "T", "100", "700"), "code A 100 is held by unit s1 of series S"},
        {t.get(), unit("t2", "T", "300", "500"), "code B 500 is held by unit s1 of series S"},
        {t.get(), unit("t3", "T", "300", "701"), ""},
        {s.get(), unit("s3", "S", "300", "500"), "code A 300 is held by unit t3 of series T"},
        {s.get(), unit("s4", "S", "102", "701"), ""}, // T's B address, shared in S
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.unit);
        error.clear();
        const bool reserved = c.ledger->reserve(c.entry, error);
        EXPECT_EQ(reserved, std::string(c.refusal).empty());
        EXPECT_EQ(error, c.refusal);
    }
    const auto records = s->records(error);
    ASSERT_TRUE(records) << error;
    std::vector<std::string> written;
    for (const auto& e : *records)
        written.push_back(e.unit);
    EXPECT_EQ(written, (std::vector<std::string>{"s1", "s2", "t3", "s4"}));
    // The refused reservations left none of their addresses behind: 700 is free.
    EXPECT_TRUE(t->reserve(unit("t4", "T", "103", "700"), error)) << error;
}

// Six benches start at once on a new database: all find (one of them makes) the tables, and when
// all reserve one address at the same moment exactly one gets it.
TEST_F(PgLedgerTest, BenchesStartingTogetherMakeTheTablesOnceAndShareNoAddress) {
    const std::string address = newDatabase("together");
    constexpr int kBenches = 6;
    std::latch opened(kBenches);
    std::atomic<int> reserved{0};
    std::atomic<int> failedToOpen{0};
    std::vector<std::string> errors(kBenches);
    std::vector<std::thread> benches;
    for (int i = 0; i < kBenches; ++i)
        benches.emplace_back([&, i] {
            std::string error;
            auto ledger =
                PgLedger::open(address, "series" + std::to_string(i % 3), kNoneShared, error);
            opened.arrive_and_wait();
            if (!ledger) {
                ++failedToOpen;
                errors[std::size_t(i)] = error;
                return;
            }
            if (ledger->reserve(unit("b" + std::to_string(i), "", "4242"), error))
                ++reserved;
            else
                errors[std::size_t(i)] = error;
        });
    for (auto& b : benches)
        b.join();
    EXPECT_EQ(failedToOpen.load(), 0);
    EXPECT_EQ(reserved.load(), 1);
    int heldBy = 0;
    for (const std::string& e : errors)
        heldBy += e.rfind("code A 4242 is held by unit b", 0) == 0;
    EXPECT_EQ(heldBy, kBenches - 1);
}

// The ledger command reads a database nothing was ever written to: no tables, no series.
TEST_F(PgLedgerTest, ReadingADatabaseWithoutTheTablesFindsNothingAndMakesNothing) {
    const std::string address = newDatabase("untouched");
    std::string error;
    const auto reader = PgLedger::openForReading(address, error);
    ASSERT_TRUE(reader) << error;
    const auto records = reader->records(error);
    ASSERT_TRUE(records) << error;
    EXPECT_TRUE(records->empty());
    PGconn* conn = PQconnectdb(address.c_str());
    PGresult* r = PQexec(conn, "SELECT to_regclass('tarnholm_records') IS NULL");
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "t");
    PQclear(r);
    PQfinish(conn);
}
