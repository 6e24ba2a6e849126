#pragma once
// The log of a series: one CSV line per unit, appended as the unit ends. Each line goes out in
// one write and is synced before the next unit starts, so a crash loses at most the line being
// written; a line cut short by a crash is ignored when the log is read again.
//
//   time,port,serial,firmware,code_a,...,code_f,frequency,result,message
//   time     UTC, 2026-12-12T19:58:57Z
//   code_x   the address the unit was programmed with (seven digits), empty when the code is off
//   result   programmed | programmed-unconfirmed | failed | partly-written
//   message  the unit's message boxes, one after the other, line breaks as spaces
// Fields holding a comma, a quote or a line break are quoted, quotes doubled.

#include "codeplug/CodeplugImage.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarnholm::commands {

struct SeriesLogEntry {
    std::string time;
    std::string port;
    std::string serialNumber;
    std::string firmware;
    std::array<std::string, kCodeCount> capcodes;
    std::string frequency;
    std::string result;
    std::string message;

    // The pager left the bench holding this unit's addresses.
    bool programmed() const;
};

extern const char* const kSeriesLogHeader;

// One line without its line break.
std::string formatLogLine(const SeriesLogEntry& entry);
// A line as formatLogLine writes it; nothing for the header, a torn or a foreign line.
std::optional<SeriesLogEntry> parseLogLine(const std::string& line);

// What the log holds so far: the programmed units and, per code, every address handed out.
struct SeriesHistory {
    int programmed = 0;
    int failed = 0;
    std::array<std::set<u32>, kCodeCount> used;

    void add(const SeriesLogEntry& entry);
    bool isUsed(int code, u32 address) const;
};

// Reads the log; a missing file is an empty history. Lines that do not parse are skipped.
std::optional<SeriesHistory> readSeriesLog(const std::filesystem::path& path, std::string& error);

// The log open for appending.
class SeriesLog {
public:
    // Creates the log with its header line, or opens an existing one; a last line cut short by an
    // earlier crash is ended first so that the next line starts on a line of its own.
    static std::unique_ptr<SeriesLog> open(const std::filesystem::path& path, std::string& error);
    ~SeriesLog();
    SeriesLog(const SeriesLog&) = delete;
    SeriesLog& operator=(const SeriesLog&) = delete;

    // One write of the whole line, then fsync. False when either failed (error says why).
    bool append(const SeriesLogEntry& entry, std::string& error);
    const std::filesystem::path& path() const { return m_path; }

private:
    SeriesLog(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}
    bool writeAll(const std::string& text, std::string& error);
    int m_fd;
    std::filesystem::path m_path;
    std::mutex m_mutex; // the ports of a series share one log
};

// The current time as the log writes it.
std::string utcTimestamp();

} // namespace tarnholm::commands
