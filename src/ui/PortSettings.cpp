#include "PortSettings.h"

#include "link/PortNames.h"

#include <climits>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tarnholm {

namespace fs = std::filesystem;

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
        if (value > INT_MAX)
            value = INT_MAX;
    }
    return int(negative ? -value : value);
}

namespace {

// One line of at most four characters; a longer line leaves its rest for the next read.
std::string readShortLine(const std::string& text, std::size_t& pos) {
    std::string line;
    while (pos < text.size() && line.size() < 4) {
        const char c = text[pos];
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
    const int port = leadingInteger(readShortLine(text, pos));
    const int count = leadingInteger(readShortLine(text, pos));
    PortSettings s;
    s.port = port >= 1 && port <= kPortCount ? port : kDefaultPort;
    s.visibleCount = count;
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
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    return bool(out);
}

} // namespace

SettingsLoad loadOrCreateSettings(const fs::path& dir) {
    SettingsLoad result;
    const fs::path path = dir / kSettingsFileName;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            result.error = "Cannot read the settings file " + path.string();
            return result;
        }
        std::ostringstream text;
        text << in.rdbuf();
        result.settings = parseSettings(text.str());
        return result;
    }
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
    if (!fs::exists(path, ec))
        return RewriteStatus::NoFile;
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

std::optional<int> portOfItemName(const std::string& name) {
    for (int n = 1; n <= kPortCount; ++n)
        if (name == portItemName(n))
            return n;
    return std::nullopt;
}

} // namespace tarnholm
