#pragma once
// The series ledger on a PostgreSQL server, shared by several benches on several machines: every
// bench draws its pagers' addresses from one series, and no address is handed out twice.
//
// A series is known by a name every bench gives (--series-name): the benches' series files have
// paths of their own, so the file's path cannot identify it here. Each bench keeps its own series
// file and moves it on as its pagers are programmed; the ledger is the authority across benches.
//
// Tables (made on first use, by whichever bench comes first):
//
//   tarnholm_series     name (key), created
//                       one row per series; a reservation holds its row lock (SELECT ... FOR
//                       UPDATE), so the units of one series are reserved one at a time.
//   tarnholm_records    id (in order of writing), series, unit, time, host, port, file, serial,
//                       firmware, code_a .. code_f, frequency, result, message
//                       the CSV log's lines as rows: a reservation ("reserved") and the unit's
//                       result; host and file say which bench and which of its files.
//   tarnholm_addresses  code (0 = A .. 5 = F), address (key: the two), series, unit
//                       every address a pager may hold, of every series in the database.
//
// A reservation inserts the unit's addresses into tarnholm_addresses and its record into
// tarnholm_records in one transaction. When one of its addresses (of a code the series hands out
// one per pager) is held already, by another unit of any series, the reservation is refused and
// nothing is written: the bench's series then skips to the next free addresses. Codes with a step
// of 0 are shared by every pager of the series and are not checked, as the CSV log does.
//
// The password never comes from the command line: libpq takes it from the password file
// (~/.pgpass or PGPASSFILE) or a service file (PGSERVICEFILE, ~/.pg_service.conf).

#include "commands/SeriesLog.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct pg_conn PGconn;

namespace tarnholm::commands {

// Why a ledger address cannot be used (not libpq's format, or it holds a password); nothing when
// it can. Checked before anything connects.
std::optional<std::string> checkLedgerAddress(const std::string& conninfo);

class PgLedger : public Ledger {
public:
    // Connects (conninfo: a postgresql:// URI or libpq's key=value words), makes the tables when
    // they are missing and the series' row. shared[k]: code k's address is shared by every pager
    // of the series (its step is 0).
    static std::unique_ptr<PgLedger> open(const std::string& conninfo, const std::string& series,
                                          const std::array<bool, kCodeCount>& shared,
                                          std::string& error);
    // Connects for reading only: nothing is made, records() of a new database is empty.
    static std::unique_ptr<PgLedger> openForReading(const std::string& conninfo,
                                                    std::string& error);
    ~PgLedger() override;
    PgLedger(const PgLedger&) = delete;
    PgLedger& operator=(const PgLedger&) = delete;

    std::optional<SeriesHistory> replay(std::string& error) override;
    bool reserve(const SeriesLogEntry& unit, std::string& error) override;
    bool record(const SeriesLogEntry& unit, std::string& error) override;
    std::string describe() const override;

    // Every record of every series in the order written; a record's file is its series' name
    // and its port names the bench ("host:port").
    std::optional<std::vector<SeriesLogEntry>> records(std::string& error);

private:
    PgLedger(PGconn* conn, std::string conninfo, std::string series,
             std::array<bool, kCodeCount> shared)
        : m_conn(conn), m_conninfo(std::move(conninfo)), m_series(std::move(series)),
          m_shared(shared) {}
    static PGconn* connect(const std::string& conninfo, std::string& error);
    bool connected(std::string& error);
    bool makeTables(std::string& error);
    std::optional<std::vector<SeriesLogEntry>> readRecords(std::string& error);
    bool insertRecord(const SeriesLogEntry& unit, std::string& error);
    bool insertSharedAddresses(const SeriesLogEntry& unit, std::string& error);

    PGconn* m_conn;
    std::string m_conninfo;
    std::string m_series;
    std::array<bool, kCodeCount> m_shared;
    std::string m_host;
    std::mutex m_mutex; // the ports of a series share one connection
};

} // namespace tarnholm::commands
