// ledger (--log FILE | --ledger URI) [--series NAME|FILE]: what a series ledger holds, and the
// shared ledger's opening for a series.

#include "CommandParser.h"
#include "Commands.h"
#include "RawArguments.h"
#include "SeriesCommand.h"

#include "commands/Series.h"
#include "commands/SeriesLog.h"
#ifdef TARNHOLM_WITH_POSTGRESQL
#include "commands/PgLedger.h"
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace tarnholm::cli {

namespace {

// One message shared by every ledger path when this build lacks the PostgreSQL ledger.
const char* const kBuiltWithout =
    "this tarnholm-cli was built without the PostgreSQL ledger (libpq was not found when it was "
    "built); use --log";

// Every line of a CSV log that reads as a record.
std::optional<std::vector<commands::SeriesLogEntry>> logRecords(const std::string& path,
                                                                std::string& error) {
    // Opened in binary mode; a CRLF line's trailing '\r' is stripped below before parsing.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the log " + path;
        return std::nullopt;
    }
    std::vector<commands::SeriesLogEntry> records;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line parseLogLine rejects is skipped, not reported, so only lines that read as records
        // count.
        if (const auto e = commands::parseLogLine(line))
            records.push_back(*e);
    }
    // A readable but empty log gives an empty list, not an error.
    return records;
}

std::optional<std::vector<commands::SeriesLogEntry>> ledgerRecords(const std::string& address,
                                                                   std::string& error) {
#ifdef TARNHOLM_WITH_POSTGRESQL
    const auto ledger = commands::PgLedger::openForReading(address, error);
    if (!ledger)
        return std::nullopt;
    // records fills error when it fails, as openForReading does.
    return ledger->records(error);
#else
    (void)address;
    error = kBuiltWithout;
    return std::nullopt;
#endif
}

// The series in the order their first record came; lines of the log's earlier layout (no file)
// are a group of their own.
std::vector<std::string> seriesOf(const std::vector<commands::SeriesLogEntry>& records) {
    // Linear search keeps first-seen order. Lines without a file all share the empty name and form
    // one group.
    std::vector<std::string> names;
    for (const auto& e : records)
        if (std::find(names.begin(), names.end(), e.file) == names.end())
            names.push_back(e.file);
    return names;
}

// Counts the records that belong to one series. A reservation counts as reserved, otherwise
// programmed, otherwise failed. For example, one reservation, one programmed record and one
// "partly-written" record give "S: 1 reserved, 1 programmed, 1 failed (1 partly written), …".
void printSeries(const std::vector<commands::SeriesLogEntry>& records, const std::string& name) {
    int reserved = 0;
    int programmed = 0;
    int failed = 0;
    int partly = 0;
    for (const auto& e : records) {
        // Lines without a file are older than the file column and count for every series.
        if (!e.file.empty() && e.file != name)
            continue;
        if (e.reservation())
            ++reserved;
        else if (e.programmed())
            ++programmed;
        else {
            ++failed;
            // The comparison adds 1 or 0, so partly written is a subset of failed.
            partly += e.result == "partly-written";
        }
    }
    // The unknown count and its listed lines come from replaying all records for this name, not
    // from the counters above.
    const commands::SeriesHistory history = commands::replayRecords(records, name);
    std::printf("%s: %d reserved, %d programmed, %d failed (%d partly written), %d unknown\n",
                name.empty() ? "(lines without a series file)" : name.c_str(), reserved, programmed,
                failed, partly, int(history.unknown.size()));
    for (const std::string& line : commands::unknownUnitLines(history))
        std::printf("  %s\n", line.c_str());
}

} // namespace

// Returns nothing when the address is usable. Without PostgreSQL it always returns the
// built-without message, so --ledger becomes a usage error.
std::optional<std::string> sharedLedgerAddressProblem(const std::string& address) {
#ifdef TARNHOLM_WITH_POSTGRESQL
    return commands::checkLedgerAddress(address);
#else
    (void)address;
    return std::string(kBuiltWithout);
#endif
}

// Without PostgreSQL it returns nullptr and sets error to the built-without message.
std::unique_ptr<commands::Ledger> openSharedLedger(const std::string& address,
                                                   const std::string& series,
                                                   const std::array<bool, kCodeCount>& shared,
                                                   std::string& error) {
#ifdef TARNHOLM_WITH_POSTGRESQL
    return commands::PgLedger::open(address, series, shared, error);
#else
    (void)address;
    (void)series;
    (void)shared;
    error = kBuiltWithout;
    return nullptr;
#endif
}

int runLedger(const QStringList& args) {
    CommandParser parser("ledger");
    parser.setApplicationDescription(
        "Show what a series ledger holds: per series the units reserved, programmed, failed "
        "(partly written ones among them) and unknown (reserved without a result: the pager may "
        "hold those addresses; each is listed for checking). The ledger is a series log (--log) "
        "or the PostgreSQL ledger several benches share (--ledger). Nothing is changed.\n"
        "Exit status: 0 shown, 1 the ledger could not be read, 2 usage error.");
    parser.addOption({"log", "The series log (CSV).", "FILE"});
    parser.addOption({"ledger",
                      "The shared ledger: a postgresql:// address or libpq's key=value words "
                      "(no password in it).",
                      "URI"});
    parser.addOption({"series",
                      "Only this series: its series file with --log, its name with --ledger. "
                      "Every series in the ledger when not given.",
                      "NAME|FILE"});
    if (const auto status = parser.parse(args))
        return *status;
    if (!parser.positionalArguments().isEmpty())
        return parser.usageError("takes no arguments");
    // Exactly one source: both set or neither set make the two isSet calls equal.
    if (parser.isSet("log") == parser.isSet("ledger"))
        return parser.usageError("give --log FILE or --ledger URI");
    // The address is checked before any reading, so a bad one exits 2 (usage) rather than 1.
    if (parser.isSet("ledger"))
        if (const auto why = sharedLedgerAddressProblem(parser.value("ledger").toStdString()))
            return parser.usageError(QString::fromStdString(*why));

    std::string error;
    // The log path goes through localPath; the ledger address is used as written.
    const auto records = parser.isSet("log")
                             ? logRecords(localPath(parser.value("log")), error)
                             : ledgerRecords(parser.value("ledger").toStdString(), error);
    // Any read failure prints its error and exits Failed (1).
    if (!records) {
        std::fprintf(stderr, "tarnholm-cli ledger: %s\n", error.c_str());
        return Failed;
    }
    std::vector<std::string> names;
    // With --log the series is a file, mapped by seriesFileIdentity to the form the records' file
    // column holds; with --ledger the name is used as given.
    if (parser.isSet("series"))
        names.push_back(parser.isSet("log")
                            ? commands::seriesFileIdentity(localPath(parser.value("series")))
                            : parser.value("series").toStdString());
    else
        names = seriesOf(*records);
    // No records, or no series names, gives this line and still exits Ok.
    if (names.empty())
        std::printf("The ledger holds no series.\n");
    for (const std::string& name : names)
        printSeries(*records, name);
    return Ok;
}

} // namespace tarnholm::cli
