/*
 * Parses the simulator's option values: numbers, stamps, serials, hex byte strings, fault
 * specifications and lists of reset answers. It also reads a memory file under a size limit. Each
 * parser returns nullopt on bad input, and parseFault, parseResetAnswers and readMemoryFile also
 * set error to the reason.
 */
#include "SimOptions.h"

#include "files/FileIo.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace tarnholm::sim {

namespace {

// Unlike getline alone, this keeps a trailing empty field: "a," gives {"a", ""}. An empty text
// gives no fields at all.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    if (!text.empty() && text.back() == sep)
        parts.emplace_back();
    return parts;
}

} // namespace

std::optional<long> parseNumber(const std::string& text) {
    // Only a "0x" or "0X" prefix with at least one digit after it means hexadecimal. "0x" alone is
    // then tested as decimal and fails.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = text.substr(hex ? 2 : 0);
    // Signs and spaces are refused, so negative values never parse.
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                              std::string::npos)
        return std::nullopt;
    errno = 0;
    const long v = std::strtol(digits.c_str(), nullptr, hex ? 16 : 10);
    // Values above INT_MAX are refused so that callers may cast to int: "0x1F7" gives 503, and
    // "2147483648" gives nullopt.
    if (errno == ERANGE || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return v;
}

namespace {

bool printableAscii(const std::string& text, std::size_t length) {
    if (text.size() != length)
        return false;
    // Bytes outside 0x20..0x7E fail, whether char is signed or not.
    for (char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

} // namespace

bool validStamp(const std::string& text) {
    return printableAscii(text, 6);
}

bool validSerial(const std::string& text) {
    return printableAscii(text, 10);
}

std::optional<std::string> readMemoryFile(const std::string& path, std::string& error) {
    ReadFileResult file = readFileLimited(path, kMaxCodeplugFileSize);
    if (!file.text) {
        // The box's text without its caption line.
        error = file.error.text.substr(file.error.text.find('\n') + 1);
        return std::nullopt;
    }
    return std::move(*file.text);
}

std::optional<std::vector<std::uint8_t>> parseHexBytes(const std::string& text) {
    // Each byte needs exactly two digits: "0615" gives {0x06, 0x15}. An empty or odd-length text
    // fails.
    if (text.empty() || text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::string pair = text.substr(i, 2);
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        const long v = std::strtol(pair.c_str(), nullptr, 16);
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

// The format is KIND[:EXCHANGE] followed by any number of ",KEY=NUMBER" settings.
// "nak:write,addr=0x100,nth=2" gives a Nak on Write with address 256 and nth 2. Without
// ":EXCHANGE", the fault applies to any exchange.
std::optional<Fault> parseFault(const std::string& text, std::string& error) {
    const std::vector<std::string> parts = split(text, ',');
    if (parts.empty() || parts[0].empty()) {
        error = "empty fault";
        return std::nullopt;
    }
    Fault fault;
    const std::string head = parts[0];
    const auto colon = head.find(':');
    const std::string kind = head.substr(0, colon);
    const std::string exchange = colon == std::string::npos ? "any" : head.substr(colon + 1);

    if (kind == "silence")
        fault.kind = FaultKind::Silence;
    else if (kind == "nak")
        fault.kind = FaultKind::Nak;
    else if (kind == "first-byte")
        fault.kind = FaultKind::WrongFirstByte;
    else if (kind == "sum")
        fault.kind = FaultKind::WrongSum;
    else if (kind == "no-completion")
        fault.kind = FaultKind::NoCompletion;
    else if (kind == "hangup")
        fault.kind = FaultKind::HangUp;
    else if (kind == "lost")
        fault.kind = FaultKind::LostWrite;
    else {
        error = "unknown fault kind \"" + kind + "\"";
        return std::nullopt;
    }

    if (exchange == "any")
        fault.on = Exchange::Any;
    else if (exchange == "version")
        fault.on = Exchange::Version;
    else if (exchange == "read")
        fault.on = Exchange::Read;
    else if (exchange == "stamp") {
        // stamp is a Read fault with a preset address. An addr= setting later in the text still
        // replaces it.
        fault.on = Exchange::Read;
        fault.address = 0x01F7;
    } else if (exchange == "write")
        fault.on = Exchange::Write;
    else if (exchange == "reset")
        fault.on = Exchange::Reset;
    else {
        error = "unknown exchange \"" + exchange + "\"";
        return std::nullopt;
    }

    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto eq = parts[i].find('=');
        const std::string key = parts[i].substr(0, eq);
        const std::optional<long> value =
            eq == std::string::npos ? std::nullopt : parseNumber(parts[i].substr(eq + 1));
        if (!value) {
            error = "\"" + parts[i] + "\" is not KEY=NUMBER";
            return std::nullopt;
        }
        // A value that fails its key's range check falls through to the error and is not tried
        // against another key: addr must be below kMemorySize, and nth must be at least 1.
        if (key == "addr" && *value < kMemorySize)
            fault.address = static_cast<int>(*value);
        else if (key == "nth" && *value >= 1) // counted from 1; no nth means every one
            fault.nth = static_cast<int>(*value);
        else if (key == "at")
            fault.at = static_cast<int>(*value);
        else {
            error = "unknown or out-of-range setting \"" + parts[i] + "\"";
            return std::nullopt;
        }
    }
    return fault;
}

std::optional<std::vector<std::vector<std::uint8_t>>> parseResetAnswers(const std::string& text,
                                                                        std::string& error) {
    std::vector<std::vector<std::uint8_t>> answers;
    // Items are taken in order: "model,none,0615" gives the model answer, an empty answer and
    // {0x06, 0x15}. A trailing comma adds an empty item, which parseHexBytes refuses.
    for (const std::string& item : split(text, ',')) {
        if (item == "model")
            answers.push_back(SimPager::modelAnswer());
        else if (item == "none")
            answers.emplace_back();
        else if (auto bytes = parseHexBytes(item))
            answers.push_back(*bytes);
        else {
            error = "reset answer \"" + item + "\" is not model, none or hex bytes";
            return std::nullopt;
        }
    }
    if (answers.empty()) {
        error = "no reset answers given";
        return std::nullopt;
    }
    return answers;
}

} // namespace tarnholm::sim
