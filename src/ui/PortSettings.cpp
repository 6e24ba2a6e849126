/*
 * Reads, creates and rewrites the two-line settings file and names the port menu's items. Loading
 * first asks settingsFileProblem whether the entry may be opened at all, reads at most
 * kSettingsBytesRead bytes and parses them line by line with readShortLine and leadingInteger; a
 * missing file is written with the defaults. A rewrite happens only while the file still exists
 * and passes the same check.
 */
#include "PortSettings.h"

#include "link/PortNames.h"

#include <climits>
#include <fstream>
#include <system_error>

namespace tarnholm {

namespace fs = std::filesystem;

// Example: "  -42x" skips two blanks, takes the sign, reads 4 then 42 and stops at x, giving -42;
// "", "+" and "abc" give 0.
int leadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping after each digit keeps value * 10 inside long long however many digits follow; a
        // long negative number ends at -INT_MAX, not INT_MIN.
        if (value > INT_MAX)
            value = INT_MAX;
    }
    return int(negative ? -value : value);
}

namespace {

// One line of at most four characters; a longer line leaves its rest for the next read. Nothing
// when the text has ended before the line begins.
std::optional<std::string> readShortLine(const std::string& text, std::size_t& pos) {
    if (pos >= text.size())
        return std::nullopt;
    std::string line;
    // Example: "12345\r\n" gives "1234" on this read, then "5" on the next, which also takes the
    // CR LF.
    while (pos < text.size() && line.size() < 4) {
        const char c = text[pos];
        // CR LF, a lone CR and a lone LF each end a line; an empty line gives an empty string,
        // which differs from nothing.
        if (c == '\r' || c == '\n') {
            ++pos;
            if (c == '\r' && pos < text.size() && text[pos] == '\n')
                ++pos;
            return line;
        }
        line += c;
        ++pos;
    }
    // Four characters taken: a line break right after them still ends this line.
    if (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) {
        const char c = text[pos++];
        if (c == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return line;
}

} // namespace

PortSettings parseSettings(const std::string& text) {
    std::size_t pos = 0;
    // A missing first line reads as the empty string, which leadingInteger turns into 0 and so
    // into both defaults.
    const int port = leadingInteger(readShortLine(text, pos).value_or(std::string()));
    // "3\r\n" leaves no second line and keeps 16 items, while "3\r\n\r\n" has an empty second line
    // and sets the count to 0.
    const std::optional<std::string> countLine = readShortLine(text, pos);
    PortSettings s;
    if (port < 1 || port > kPortCount)
        return s; // no usable port: the file as a whole is not used
    s.port = port;
    if (countLine)
        s.visibleCount = leadingInteger(*countLine);
    return s;
}

std::string formatSettings(const PortSettings& settings) {
    return std::to_string(settings.port) + "\r\n" + std::to_string(settings.visibleCount) + "\r\n";
}

int shownPortItems(int visibleCount) {
    return visibleCount < 0 ? 0 : visibleCount > kPortCount ? kPortCount : visibleCount;
}

namespace {

bool writeText(const fs::path& path, const std::string& text) {
    // Binary mode writes the CR LF pairs unchanged; trunc drops whatever the old file held.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    return bool(out);
}

} // namespace

std::optional<std::string> settingsFileProblem(const fs::path& path) {
    std::error_code ec;
    // With the error_code form a failed status comes back with no type, which fs::exists reports
    // as missing, so an entry that cannot be examined counts as absent.
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status))
        return std::nullopt;
    switch (status.type()) {
    case fs::file_type::regular:
        break;
    case fs::file_type::directory:
        return "it is a folder";
    case fs::file_type::fifo:
        return "it is a FIFO";
    case fs::file_type::character:
    case fs::file_type::block:
        return "it is a device";
    default:
        return "it is not an ordinary file";
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return "its size cannot be found";
    if (size > kSettingsFileLimit)
        return "it holds " + std::to_string(size) + " bytes, far more than two short lines";
    return std::nullopt;
}

SettingsLoad loadOrCreateSettings(const fs::path& dir) {
    SettingsLoad result;
    const fs::path path = dir / kSettingsFileName;
    const std::string defaults = "; port " + std::to_string(kDefaultPort) + " and " +
                                 std::to_string(kDefaultVisiblePorts) +
                                 " port items are used for this run.";
    if (const std::optional<std::string> problem = settingsFileProblem(path)) {
        // Never opened: a FIFO would block the window, a device or a huge file would be read
        // without end.
        result.error =
            "The settings file " + path.string() + " is not read: " + *problem + defaults;
        return result;
    }
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        // Only the bytes two short lines can take are asked for; anything after them is never
        // read.
        std::string text(kSettingsBytesRead, '\0');
        if (in)
            in.read(text.data(), std::streamsize(text.size()));
        // A file shorter than the buffer sets both eof and fail, which is a normal short read;
        // only a failure without eof, such as a file that would not open, is an error.
        if (!in && !in.eof()) {
            result.error = "Cannot read the settings file " + path.string() + defaults;
            return result;
        }
        // gcount trims the buffer to the bytes really read, so a 5-byte file is parsed as 5
        // characters and not padded with NULs.
        text.resize(std::size_t(in.gcount()));
        result.settings = parseSettings(text);
        return result;
    }
    // result still holds the defaults here, so they are what the new file gets; a failed write
    // leaves them in force with the error set.
    if (!writeText(path, formatSettings(result.settings))) {
        result.error = "Cannot create the settings file " + path.string();
        return result;
    }
    result.created = true;
    return result;
}

RewriteStatus rewriteSettings(const fs::path& dir, const PortSettings& settings) {
    const fs::path path = dir / kSettingsFileName;
    std::error_code ec;
    // A file deleted since start-up is not created again: nothing is written and the caller gets
    // NoFile.
    if (!fs::exists(path, ec))
        return RewriteStatus::NoFile;
    if (settingsFileProblem(path))
        return RewriteStatus::Failed;
    return writeText(path, formatSettings(settings)) ? RewriteStatus::Written
                                                     : RewriteStatus::Failed;
}

std::string portItemName(int n) {
    return "UseCOM" + std::to_string(n);
}

std::string portItemCaption(int n) {
    return "Use COM " + std::to_string(n);
}

std::string portItemShortcut(int n) {
    return n >= 1 && n <= 9 ? "Ctrl+" + std::to_string(n) : std::string();
}

// Each generated name is compared whole, so "UseCOM012", "UseCOM0" or a number above kPortCount
// give nothing.
std::optional<int> portOfItemName(const std::string& name) {
    for (int n = 1; n <= kPortCount; ++n)
        if (name == portItemName(n))
            return n;
    return std::nullopt;
}

} // namespace tarnholm
