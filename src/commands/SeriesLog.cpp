/*
 * Reads and writes the series ledger as a CSV file. formatLogLine turns each record into one line,
 * which is appended in a single write and synced. parseLogLine reads a line back and accepts both
 * the fifteen-field layout and the earlier thirteen-field one. readSeriesLog splits the file into
 * lines, drops those that do not parse, and hands the rest to replayRecords. replayRecords
 * rebuilds the used addresses per code, the counts for one series file and the reservations still
 * waiting for a result. SeriesLog puts its appends and replays under one mutex so the port threads
 * can share one open log, and open ends a torn last line before the first append.
 */
#include "SeriesLog.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnholm::commands {

const char* const kSeriesLogHeader = "time,unit,port,file,serial,firmware,code_a,code_b,code_c,"
                                     "code_d,code_e,code_f,frequency,result,message";

namespace {

// A current line has time, unit, port, file, serial and firmware, then the six codes, then
// frequency, result and message: fifteen fields.
constexpr std::size_t kFieldCount = 15;
constexpr std::size_t kEarlierFieldCount = 13; // without unit and file
const char* const kEarlierHeader =
    "time,port,serial,firmware,code_a,code_b,code_c,code_d,code_e,code_f,frequency,result,message";

// Line breaks become spaces first, so a record never spans two lines and the split on '\n' in
// readSeriesLog stays aligned. Only then is a field with a comma or a quote quoted, each inner
// quote doubled: a"b,c becomes "a""b,c".
std::string csvField(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Splits one CSV line; nothing when a quoted field is not closed (a torn line).
std::optional<std::vector<std::string>> splitCsv(const std::string& line) {
    // Starts with one empty field, so an empty line yields one field and a line of n commas yields
    // n+1. Quote characters are dropped and the text between them kept, even in the middle of a
    // field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote; a single quote ends the quoting.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    // An open quote at the end means the line was cut inside a quoted field, so it is refused
    // rather than read with its fields shifted.
    if (quoted)
        return std::nullopt;
    return fields;
}

// A line whose result is none of these is taken as foreign and is not replayed.
bool knownResult(const std::string& r) {
    return r == "reserved" || r == "programmed" || r == "programmed-unconfirmed" || r == "failed" ||
           r == "partly-written";
}

// An address is one to eight decimal digits, so stoul cannot throw and the value stays below
// 100000000, well inside u32. Signs, spaces and hex digits are refused.
std::optional<u32> addressOf(const std::string& text) {
    if (text.empty() || text.size() > 8 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<u32>(std::stoul(text));
}

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

// Only these two results add to the count of programmed units; partly-written and failed do not.
bool SeriesLogEntry::programmed() const {
    return result == "programmed" || result == "programmed-unconfirmed";
}

// Every result but failed marks the addresses as taken, reserved and partly-written included.
bool SeriesLogEntry::holdsAddresses() const {
    return result != "failed";
}

// The field order matches kSeriesLogHeader and the indexes parseLogLine reads: the codes sit
// between firmware and frequency.
std::string formatLogLine(const SeriesLogEntry& e) {
    std::string line = csvField(e.time) + ',' + csvField(e.unit) + ',' + csvField(e.port) + ',' +
                       csvField(e.file) + ',' + csvField(e.serialNumber) + ',' +
                       csvField(e.firmware);
    for (const std::string& code : e.capcodes)
        line += ',' + csvField(code);
    line += ',' + csvField(e.frequency) + ',' + csvField(e.result) + ',' + csvField(e.message);
    return line;
}

std::optional<SeriesLogEntry> parseLogLine(const std::string& line) {
    // Both header lines are skipped wherever they stand, so logs in either layout replay without
    // them.
    if (line == kSeriesLogHeader || line == kEarlierHeader)
        return std::nullopt;
    const auto fields = splitCsv(line);
    if (!fields || (fields->size() != kFieldCount && fields->size() != kEarlierFieldCount))
        return std::nullopt;
    std::vector<std::string> f = *fields;
    // Earlier lines get an empty file inserted at index 2 first, then an empty unit at index 1,
    // giving time, unit, port, file, serial. In the other order the file would land one place off.
    // The empty file makes the record count for every series in replayRecords.
    if (f.size() == kEarlierFieldCount) {
        f.insert(f.begin() + 2, std::string()); // file
        f.insert(f.begin() + 1, std::string()); // unit
    }
    SeriesLogEntry e;
    e.time = f[0];
    e.unit = f[1];
    e.port = f[2];
    e.file = f[3];
    e.serialNumber = f[4];
    e.firmware = f[5];
    // Each code must be empty (the code was off) or a valid address; one bad code drops the whole
    // line.
    for (int k = 0; k < kCodeCount; ++k) {
        e.capcodes[std::size_t(k)] = f[std::size_t(6 + k)];
        if (!e.capcodes[std::size_t(k)].empty() && !addressOf(e.capcodes[std::size_t(k)]))
            return std::nullopt;
    }
    e.frequency = f[12];
    e.result = f[13];
    e.message = f[14];
    if (!knownResult(e.result))
        return std::nullopt;
    return e;
}

// Empty or invalid code fields are skipped, so a code that was off takes no address.
void SeriesHistory::markUsed(const SeriesLogEntry& entry) {
    for (int k = 0; k < kCodeCount; ++k)
        if (const auto a = addressOf(entry.capcodes[std::size_t(k)]))
            used[std::size_t(k)].insert(*a);
}

bool SeriesHistory::isUsed(int code, u32 address) const {
    return used[std::size_t(code)].count(address) != 0;
}

// Records must come in log order, because a result removes the open reservations with its unit id.
// Addresses are marked for every file's records, but counts and open reservations only for this
// file or records without a file. For example, reserved U1, programmed U1, reserved U2 gives
// programmed 1 + 1 open = 2, failed 0 and unknown [U2].
SeriesHistory replayRecords(const std::vector<SeriesLogEntry>& records, const std::string& file) {
    SeriesHistory history;
    std::vector<SeriesLogEntry> open; // reservations waiting for their result
    for (const SeriesLogEntry& e : records) {
        if (e.holdsAddresses())
            history.markUsed(e);
        const bool ours = e.file.empty() || e.file == file;
        if (e.reservation()) {
            if (ours)
                open.push_back(e);
            continue;
        }
        // A result without a unit id (the earlier layout) closes no reservation.
        if (!e.unit.empty())
            std::erase_if(open, [&](const SeriesLogEntry& r) { return r.unit == e.unit; });
        if (!ours)
            continue;
        if (e.programmed())
            ++history.programmed;
        else
            ++history.failed;
    }
    // A reservation without a result: the run ended (killed, power lost) while that pager was being
    // written or just after. It counts as programmed, so a resumed series never programs more
    // pagers than it was asked for; the user is told to check it.
    history.programmed += int(open.size());
    history.unknown = std::move(open);
    return history;
}

std::optional<SeriesHistory> readSeriesLog(const std::filesystem::path& path,
                                           const std::string& file, std::string& error) {
    std::error_code ec;
    // A missing log is an empty history, the start of a new series. An error while checking also
    // makes exists return false and is read the same way.
    if (!std::filesystem::exists(path, ec))
        return SeriesHistory{};
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path.string() + " is not a regular file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A last line without its line break was being written when the program ended: it is taken
    // when it is whole all the same (every field there), and skipped when it was cut short.
    std::vector<SeriesLogEntry> records;
    // Each '\n' ends a line, and a trailing '\r' is dropped. A line that does not parse is skipped
    // without a word.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (const auto entry = parseLogLine(line))
            records.push_back(*entry);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return replayRecords(records, file);
}

std::unique_ptr<SeriesLog> SeriesLog::open(const std::filesystem::path& path,
                                           const std::string& file, std::string& error) {
    // O_APPEND sends every write to the current end of the file. O_CREAT with mode 0644 creates a
    // missing log.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = systemError(("cannot open the log " + path.string()).c_str());
        return nullptr;
    }
    // From here the descriptor is owned by the log, so each early return below closes it through
    // the destructor.
    std::unique_ptr<SeriesLog> log(new SeriesLog(fd, path, file));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path.string() + " is not a regular file";
        return nullptr;
    }
    // An empty file gets the header. Otherwise pread reads the last byte without moving the
    // offset, and a missing final line break is written. The torn line then stays on its own and
    // fails to parse instead of swallowing the next record.
    if (st.st_size == 0) {
        if (!log->writeAll(std::string(kSeriesLogHeader) + '\n', error))
            return nullptr;
    } else {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) != 1) {
            error = systemError(("cannot read the log " + path.string()).c_str());
            return nullptr;
        }
        if (last != '\n' && !log->writeAll("\n", error))
            return nullptr;
    }
    return log;
}

SeriesLog::~SeriesLog() {
    ::close(m_fd);
}

bool SeriesLog::writeAll(const std::string& text, std::string& error) {
    // O_APPEND and one write per line: a line is either whole or cut at its end, never
    // interleaved with another.
    const ssize_t n = ::write(m_fd, text.data(), text.size());
    // A short write counts as a failure; the rest is not retried, and the caller gets the error.
    if (n != static_cast<ssize_t>(text.size())) {
        error = n < 0 ? systemError("cannot write the log") : "the log was written only in part";
        return false;
    }
    // fsync must succeed before true is returned; this is what lets reserve promise the record is
    // on disk before the pager is written.
    if (::fsync(m_fd) != 0) {
        error = systemError("cannot sync the log");
        return false;
    }
    return true;
}

// The mutex makes the write and fsync of one line a single step among the port threads sharing
// this log.
bool SeriesLog::append(const SeriesLogEntry& entry, std::string& error) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return writeAll(formatLogLine(entry) + '\n', error);
}

std::optional<SeriesHistory> SeriesLog::replay(std::string& error) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Reads the file again by its path, under the same mutex, so no append runs while it is read.
    return readSeriesLog(m_path, m_file, error);
}

bool SeriesLog::reserve(const SeriesLogEntry& unit, std::string& error) {
    // A copy of the unit with result reserved and no message. Its unit id is the one the later
    // result must carry to close it.
    SeriesLogEntry e = unit;
    e.result = "reserved";
    e.message.clear();
    return append(e, error);
}

bool SeriesLog::record(const SeriesLogEntry& unit, std::string& error) {
    return append(unit, error);
}

// weakly_canonical resolves the existing part of the path, so two spellings of one file give one
// identity; if it fails, the plain absolute path is used.
std::string seriesFileIdentity(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(file, ec);
    return (ec ? std::filesystem::absolute(file, ec) : absolute).string();
}

std::string utcTimestamp() {
    // gmtime_r is used because ports stamp records from their own threads. The 32-byte buffer
    // holds the 20-character stamp.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

} // namespace tarnholm::commands
