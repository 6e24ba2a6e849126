/*
 * Keeps the series ledger in a PostgreSQL database through libpq. Opening connects with fixed
 * defaults and server-side timeouts, refuses an address that carries a password, and creates three
 * tables: the series names, one row per unit record, and the addresses claimed per code, whose key
 * (code, address) lets only one unit hold an address. reserve claims a unit's unshared addresses
 * and writes its reserved record in one transaction, record writes a later result, and records and
 * replay read every row back in id order. These four share one connection, so each takes m_mutex
 * and reconnects first when the connection has dropped.
 */
#include "PgLedger.h"

#include <libpq-fe.h>

#include <unistd.h>

namespace tarnholm::commands {

namespace {

// Any number of ours: it serializes the making of the tables, which CREATE TABLE IF NOT EXISTS
// alone does not do when two benches start at once on a new database.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7461726868)";

// makeTables runs these in order in one transaction; records refer to the series table, so it is
// made first, and the (code, address) key of the addresses table is the conflict reserve relies
// on.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS tarnholm_series ("
    " name text PRIMARY KEY,"
    " created timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE IF NOT EXISTS tarnholm_records ("
    " id bigserial PRIMARY KEY,"
    " series text NOT NULL REFERENCES tarnholm_series (name),"
    " unit text NOT NULL, time text NOT NULL, host text NOT NULL, port text NOT NULL,"
    " file text NOT NULL, serial text NOT NULL, firmware text NOT NULL,"
    " code_a text NOT NULL, code_b text NOT NULL, code_c text NOT NULL,"
    " code_d text NOT NULL, code_e text NOT NULL, code_f text NOT NULL,"
    " frequency text NOT NULL, result text NOT NULL, message text NOT NULL,"
    " written timestamptz NOT NULL DEFAULT now())",
    "CREATE INDEX IF NOT EXISTS tarnholm_records_series ON tarnholm_records (series)",
    "CREATE TABLE IF NOT EXISTS tarnholm_addresses ("
    " code smallint NOT NULL, address integer NOT NULL,"
    " series text NOT NULL, unit text NOT NULL,"
    " PRIMARY KEY (code, address))",
};

// One result, cleared when it goes.
class Result {
public:
    // Owns the result and clears it when destroyed; copying is deleted so no result is cleared
    // twice.
    explicit Result(PGresult* r) : m_r(r) {}
    ~Result() { PQclear(m_r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return m_r; }
    bool ok() const {
        const ExecStatusType s = PQresultStatus(m_r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int rows() const { return PQntuples(m_r); }
    // A NULL value reads as an empty string here; null tells the two apart.
    std::string at(int row, int column) const { return PQgetvalue(m_r, row, column); }
    bool null(int row, int column) const { return PQgetisnull(m_r, row, column) != 0; }
    // Rows an INSERT wrote.
    std::string changed() const { return PQcmdTuples(m_r); }

private:
    PGresult* m_r;
};

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string errorOf(PGconn* conn) {
    return trimmed(PQerrorMessage(conn));
}

Result exec(PGconn* conn, const std::string& sql, const std::vector<std::string>& params = {}) {
    // The pointers point into params, which outlives the call; with no types given the server
    // infers each $n from the statement, and the final 0 asks for text results.
    std::vector<const char*> values;
    for (const std::string& p : params)
        values.push_back(p.c_str());
    return Result(PQexecParams(conn, sql.c_str(), int(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0));
}

// Runs sql; false with error set when it failed.
bool run(PGconn* conn, const std::string& sql, std::string& error,
         const std::vector<std::string>& params = {}) {
    const Result r = exec(conn, sql, params);
    if (r.ok())
        return true;
    error = errorOf(conn);
    return false;
}

// Ends a transaction that went wrong; the connection is usable again after it.
void rollBack(PGconn* conn) {
    const Result r(PQexec(conn, "ROLLBACK"));
}

std::string hostName() {
    char name[256] = {};
    // One byte is kept back so the name stays terminated when it is cut off; a failed call gives
    // ?.
    if (::gethostname(name, sizeof name - 1) != 0)
        return "?";
    return name;
}

// The order matches capcodes index 0 to 5, and both the insert and the select use it, so positions
// line up.
const char* const kCodeColumns = "code_a, code_b, code_c, code_d, code_e, code_f";

} // namespace

std::optional<std::string> checkLedgerAddress(const std::string& conninfo) {
    char* message = nullptr;
    // libpq's own parser reads the address, so every form it accepts is checked the same way; the
    // message it gives on failure is copied before it is freed.
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
    if (!options) {
        std::string why = message ? trimmed(message) : "out of memory";
        PQfreemem(message);
        return "the ledger address " + conninfo + " cannot be used: " + why;
    }
    bool password = false;
    // Only a password keyword with a non-empty value refuses the address.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        password |= std::string(o->keyword) == "password" && o->val && *o->val;
    PQconninfoFree(options);
    if (password)
        return "the ledger address holds a password, which would show in the process list and the "
               "shell's history: leave it out and put it in the password file (~/.pgpass, or the "
               "file PGPASSFILE names) or in a service file";
    return std::nullopt;
}

PGconn* PgLedger::connect(const std::string& conninfo, std::string& error) {
    if (const auto refused = checkLedgerAddress(conninfo)) {
        error = *refused;
        return nullptr;
    }
    // The defaults come before the address so that the address can override them.
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {"10", "tarnholm-cli", conninfo.c_str(), nullptr};
    // The last argument makes libpq expand the dbname value as a full connection string, whose
    // keys replace the defaults set earlier in the array: an address with connect_timeout=3 waits
    // 3 seconds, not 10.
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn) {
        error = "cannot connect to the ledger: out of memory";
        return nullptr;
    }
    // A failed attempt still returns an object, which is freed here before returning.
    if (PQstatus(conn) != CONNECTION_OK) {
        error = "cannot connect to the ledger " + conninfo + ": " + errorOf(conn);
        PQfinish(conn);
        return nullptr;
    }
    // "relation already exists, skipping" and the like are not for the user.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // A bench that hangs inside a transaction (a lost network) lets the others go on after a
    // minute; one that waits for a lock gives up after half of one and ends its series.
    std::string ignored;
    // A failure to set either timeout is ignored and the connection is used without it.
    run(conn, "SET lock_timeout = '30s'", ignored);
    run(conn, "SET idle_in_transaction_session_timeout = '60s'", ignored);
    return conn;
}

std::unique_ptr<PgLedger> PgLedger::open(const std::string& conninfo, const std::string& series,
                                         const std::array<bool, kCodeCount>& shared,
                                         std::string& error) {
    PGconn* conn = connect(conninfo, error);
    if (!conn)
        return nullptr;
    std::unique_ptr<PgLedger> ledger(new PgLedger(conn, conninfo, series, shared));
    // The host is set before the tables are made; if making them fails, the unique_ptr destroys
    // the ledger and closes its connection.
    ledger->m_host = hostName();
    if (!ledger->makeTables(error))
        return nullptr;
    return ledger;
}

std::unique_ptr<PgLedger> PgLedger::openForReading(const std::string& conninfo,
                                                   std::string& error) {
    PGconn* conn = connect(conninfo, error);
    if (!conn)
        return nullptr;
    // No tables are made and the series is left empty, so opening for reading inserts no series
    // row.
    return std::unique_ptr<PgLedger>(new PgLedger(conn, conninfo, {}, {}));
}

PgLedger::~PgLedger() {
    PQfinish(m_conn);
}

std::string PgLedger::describe() const {
    return "the ledger " + m_conninfo + (m_series.empty() ? "" : " (series " + m_series + ")");
}

bool PgLedger::connected(std::string& error) {
    if (PQstatus(m_conn) == CONNECTION_OK)
        return true;
    // PQreset closes the connection and tries once more with the same parameters; a second failure
    // leaves error set from libpq's message.
    PQreset(m_conn); // the server restarted, the network came back
    if (PQstatus(m_conn) == CONNECTION_OK)
        return true;
    error = "the connection to the ledger is lost: " + errorOf(m_conn);
    return false;
}

bool PgLedger::makeTables(std::string& error) {
    if (!run(m_conn, "BEGIN", error))
        return false;
    // The advisory lock is transaction-scoped, so it is released at the COMMIT or the rollback
    // that ends this set.
    bool ok = run(m_conn, kSchemaLock, error);
    for (const char* statement : kSchema)
        ok = ok && run(m_conn, statement, error);
    // ON CONFLICT DO NOTHING lets a later open of the same series go through, leaving the first
    // row and its created time.
    ok = ok && run(m_conn, "INSERT INTO tarnholm_series (name) VALUES ($1) ON CONFLICT DO NOTHING",
                   error, {m_series});
    ok = ok && run(m_conn, "COMMIT", error);
    if (!ok) {
        // Any failed step rolls the whole set back, and error gains a prefix over the message of
        // the step that failed.
        rollBack(m_conn);
        error = "cannot set up the ledger: " + error;
    }
    return ok;
}

std::optional<std::vector<SeriesLogEntry>> PgLedger::readRecords(std::string& error) {
    // to_regclass gives NULL for a missing table, so a database never written to reads as no
    // records rather than as an error; the boolean comes back as the text t or f.
    const Result exists = exec(m_conn, "SELECT to_regclass('tarnholm_records') IS NOT NULL");
    if (!exists.ok() || exists.rows() != 1) {
        error = "cannot read the ledger: " + errorOf(m_conn);
        return std::nullopt;
    }
    std::vector<SeriesLogEntry> records;
    if (exists.at(0, 0) != "t")
        return records; // nothing was ever written here
    const Result r = exec(m_conn, std::string("SELECT series, unit, time, host, port, serial, "
                                              "firmware, ") +
                                      kCodeColumns +
                                      ", frequency, result, message FROM tarnholm_records "
                                      "ORDER BY id");
    if (!r.ok()) {
        error = "cannot read the ledger: " + errorOf(m_conn);
        return std::nullopt;
    }
    // Columns follow the select: 0 the series, which goes into file, 3 and 4 host and port joined
    // as host:port unless host is empty, 7 to 12 codes A to F, then frequency, result and message
    // at 13 to 15.
    for (int row = 0; row < r.rows(); ++row) {
        SeriesLogEntry e;
        e.file = r.at(row, 0);
        e.unit = r.at(row, 1);
        e.time = r.at(row, 2);
        const std::string host = r.at(row, 3);
        e.port = host.empty() ? r.at(row, 4) : host + ":" + r.at(row, 4);
        e.serialNumber = r.at(row, 5);
        e.firmware = r.at(row, 6);
        for (int k = 0; k < kCodeCount; ++k)
            e.capcodes[std::size_t(k)] = r.at(row, 7 + k);
        e.frequency = r.at(row, 13);
        e.result = r.at(row, 14);
        e.message = r.at(row, 15);
        records.push_back(std::move(e));
    }
    return records;
}

std::optional<std::vector<SeriesLogEntry>> PgLedger::records(std::string& error) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!connected(error))
        return std::nullopt;
    return readRecords(error);
}

std::optional<SeriesHistory> PgLedger::replay(std::string& error) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!connected(error))
        return std::nullopt;
    // Rows of every series are read; m_series goes along to replayRecords.
    const auto records = readRecords(error);
    if (!records)
        return std::nullopt;
    return replayRecords(*records, m_series);
}

bool PgLedger::insertRecord(const SeriesLogEntry& e, std::string& error) {
    // Eight fields, six codes and three more give the 17 parameters $1 to $17; the host is this
    // machine's, not the entry's.
    std::vector<std::string> params = {m_series, e.unit, e.time,         m_host,
                                       e.port,   e.file, e.serialNumber, e.firmware};
    for (const std::string& code : e.capcodes)
        params.push_back(code);
    params.insert(params.end(), {e.frequency, e.result, e.message});
    return run(m_conn,
               std::string("INSERT INTO tarnholm_records (series, unit, time, host, port, file, "
                           "serial, firmware, ") +
                   kCodeColumns +
                   ", frequency, result, message) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, "
                   "$10, $11, $12, $13, $14, $15, $16, $17)",
               error, params);
}

// Shared codes' addresses, and on a result any address not there yet: whatever a pager may hold
// is in the table, so that another series never hands it out as an address of its own.
bool PgLedger::insertSharedAddresses(const SeriesLogEntry& e, std::string& error) {
    for (int k = 0; k < kCodeCount; ++k) {
        const std::string& address = e.capcodes[std::size_t(k)];
        // Empty addresses are skipped; an address some unit already holds keeps its holder and
        // raises no error, and the code index goes as text for the server to cast to smallint.
        if (address.empty())
            continue;
        if (!run(m_conn,
                 "INSERT INTO tarnholm_addresses (code, address, series, unit) VALUES ($1, $2, "
                 "$3, $4) ON CONFLICT DO NOTHING",
                 error, {std::to_string(k), address, m_series, e.unit}))
            return false;
    }
    return true;
}

bool PgLedger::reserve(const SeriesLogEntry& unit, std::string& error) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!connected(error))
        return false;
    SeriesLogEntry e = unit;
    e.result = "reserved";
    e.message.clear();
    const auto fail = [&] {
        rollBack(m_conn);
        return false;
    };
    // Locking the series row FOR UPDATE makes reservations within one series wait for each other
    // until commit; a failed BEGIN also goes through the rollback.
    if (!run(m_conn, "BEGIN", error) ||
        !run(m_conn, "SELECT name FROM tarnholm_series WHERE name = $1 FOR UPDATE", error,
             {m_series}))
        return fail();
    // The addresses of this pager alone: a unit of any series holding one of them already
    // (another bench was quicker) refuses the reservation.
    for (int k = 0; k < kCodeCount; ++k) {
        const std::string& address = e.capcodes[std::size_t(k)];
        // Shared codes are skipped here; insertSharedAddresses adds them later without refusing.
        if (address.empty() || m_shared[std::size_t(k)])
            continue;
        const Result r = exec(m_conn,
                              "INSERT INTO tarnholm_addresses (code, address, series, unit) "
                              "VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING",
                              {std::to_string(k), address, m_series, e.unit});
        if (!r.ok()) {
            error = errorOf(m_conn);
            return fail();
        }
        // A count of 0 means the insert hit an existing key: code B address 1234 held by unit 7 of
        // series S1 gives the error code B 1234 is held by unit 7 of series S1, and the rollback
        // drops every address this call claimed.
        if (r.changed() == "0") {
            const Result holder =
                exec(m_conn,
                     "SELECT series, unit FROM tarnholm_addresses WHERE code = $1 AND address = $2",
                     {std::to_string(k), address});
            error = std::string("code ") + char('A' + k) + " " + address + " is held by " +
                    (holder.ok() && holder.rows() == 1
                         ? "unit " + holder.at(0, 1) + " of series " + holder.at(0, 0)
                         : "another unit");
            return fail();
        }
    }
    // The shared addresses and the record with result reserved commit together with the claims, or
    // none of them stay.
    if (!insertSharedAddresses(e, error) || !insertRecord(e, error) ||
        !run(m_conn, "COMMIT", error))
        return fail();
    return true;
}

bool PgLedger::record(const SeriesLogEntry& unit, std::string& error) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!connected(error))
        return false;
    if (!run(m_conn, "BEGIN", error))
        return false;
    // Unlike reserve, the series row is not locked and no claim is refused; the addresses go in
    // only when the entry holdsAddresses, and they commit or roll back together with the record.
    if ((unit.holdsAddresses() && !insertSharedAddresses(unit, error)) ||
        !insertRecord(unit, error) || !run(m_conn, "COMMIT", error)) {
        rollBack(m_conn);
        return false;
    }
    return true;
}

} // namespace tarnholm::commands
