#pragma once
// The ledger of a series: which addresses went to which pager. Write-ahead: before the first byte
// reaches a pager, the unit's addresses are reserved by a record that is on disk (synced) before
// the write starts; its result follows when the unit ends. Read again (resume), a reservation
// without a result is a pager that may hold those addresses: they are never handed out again, and
// the unit is listed for the user to check.
//
// Ledger is the interface the series engine uses (reserve, record a result, replay), so that a
// ledger shared by several benches can stand in for the CSV log without touching the engine.
//
// The CSV log: one line per record, appended in one write and synced.
//
//   time,unit,port,file,serial,firmware,code_a,...,code_f,frequency,result,message
//   time     UTC, 2026-12-12T19:58:57Z
//   unit     the unit's id within the log; its reservation and its result carry the same one
//   file     the series file the unit was programmed from (absolute path)
//   code_x   the address the unit was programmed with (seven digits), empty when the code is off
//   result   reserved | programmed | programmed-unconfirmed | partly-written | failed
//   message  the unit's message boxes, one after the other, line breaks as spaces
// Fields holding a comma, a quote or a line break are quoted, quotes doubled. Lines of the
// earlier layout (no unit and file columns) are read too; they belong to every series file.

#include "codeplug/CodeplugImage.h"

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarnholm::commands {

struct SeriesLogEntry {
    std::string time;
    std::string unit;
    std::string port;
    std::string file;
    std::string serialNumber;
    std::string firmware;
    std::array<std::string, kCodeCount> capcodes;
    std::string frequency;
    std::string result;
    std::string message;

    // The pager left the bench holding this unit's addresses.
    bool programmed() const;
    // The pager may hold this unit's addresses: it was written to, whatever came of it.
    bool holdsAddresses() const;
    bool reservation() const { return result == "reserved"; }
};

extern const char* const kSeriesLogHeader;

// One line without its line break.
std::string formatLogLine(const SeriesLogEntry& entry);
// A line as formatLogLine writes it (or the earlier layout); nothing for the header, a torn or a
// foreign line.
std::optional<SeriesLogEntry> parseLogLine(const std::string& line);

// What a ledger holds so far for one series file.
struct SeriesHistory {
    int programmed = 0; // units of this file that were programmed, or may have been (unknown)
    int failed = 0;     // units of this file that failed
    // Per code, every address any pager may hold (every file's units: an address is an address).
    std::array<std::set<u32>, kCodeCount> used;
    // Reservations of this file without a result: the pager may hold their addresses.
    std::vector<SeriesLogEntry> unknown;

    bool isUsed(int code, u32 address) const;
    void markUsed(const SeriesLogEntry& entry);
};

// Replays records in order. file: the series file whose units count (its absolute path).
SeriesHistory replayRecords(const std::vector<SeriesLogEntry>& records, const std::string& file);

class Ledger {
public:
    virtual ~Ledger() = default;
    // What the ledger holds for the series file it was opened for.
    virtual std::optional<SeriesHistory> replay(std::string& error) = 0;
    // The unit's addresses are taken; on the ledger's storage when this returns true.
    virtual bool reserve(const SeriesLogEntry& unit, std::string& error) = 0;
    // The unit's result (same unit id as its reservation, if it had one).
    virtual bool record(const SeriesLogEntry& unit, std::string& error) = 0;
    // Where it is, for messages ("the log series.csv").
    virtual std::string describe() const = 0;
};

// Reads a CSV log; a missing file is an empty history. Lines that do not parse are skipped.
std::optional<SeriesHistory> readSeriesLog(const std::filesystem::path& path,
                                           const std::string& file, std::string& error);

// The CSV log open for appending.
class SeriesLog : public Ledger {
public:
    // Creates the log with its header line, or opens an existing one; a last line cut short by an
    // earlier crash is ended first so that the next line starts on a line of its own. file: the
    // series file (absolute path) the units of this run come from.
    static std::unique_ptr<SeriesLog> open(const std::filesystem::path& path,
                                           const std::string& file, std::string& error);
    ~SeriesLog() override;
    SeriesLog(const SeriesLog&) = delete;
    SeriesLog& operator=(const SeriesLog&) = delete;

    std::optional<SeriesHistory> replay(std::string& error) override;
    bool reserve(const SeriesLogEntry& unit, std::string& error) override;
    bool record(const SeriesLogEntry& unit, std::string& error) override;
    std::string describe() const override { return "the log " + m_path.string(); }

    // One write of the whole line, then fsync. False when either failed (error says why).
    bool append(const SeriesLogEntry& entry, std::string& error);
    const std::filesystem::path& path() const { return m_path; }

private:
    SeriesLog(int fd, std::filesystem::path path, std::string file)
        : m_fd(fd), m_path(std::move(path)), m_file(std::move(file)) {}
    bool writeAll(const std::string& text, std::string& error);
    int m_fd;
    std::filesystem::path m_path;
    std::string m_file;
    std::mutex m_mutex; // the ports of a series share one log
};

// The identity of a series file in a ledger: its absolute path.
std::string seriesFileIdentity(const std::filesystem::path& file);

// The current time as the log writes it.
std::string utcTimestamp();

} // namespace tarnholm::commands
