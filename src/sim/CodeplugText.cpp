#include "CodeplugText.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace tarnholm::sim {

namespace {

constexpr const char* kHeaderRecord = "S009000056455350524125";
constexpr const char* kTrailerRecord = "S909010056455350524124";

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool looksLikeSRecords(const std::string& content) {
    const auto first = content.find_first_not_of(" \t\r\n");
    return first != std::string::npos && content[first] == 'S';
}

} // namespace

std::string codeplugFileText(const CodeplugImage& image) {
    std::string text = std::string(kHeaderRecord) + "\r\n";
    char hex[3];
    for (int k = 0; k < 128; ++k) {
        const int address = 16 * k;
        unsigned sum = 0x13 + (address >> 8) + (address & 0xFF);
        std::snprintf(hex, sizeof hex, "%02X", address >> 8);
        text += "S113";
        text += hex;
        std::snprintf(hex, sizeof hex, "%02X", address & 0xFF);
        text += hex;
        for (int n = 0; n < 16; ++n) {
            const u8 b = image.byte(address + n);
            sum += b;
            std::snprintf(hex, sizeof hex, "%02X", b);
            text += hex;
        }
        std::snprintf(hex, sizeof hex, "%02X", 0xFF - (sum & 0xFF));
        text += hex;
        text += "\r\n";
    }
    text += std::string(kTrailerRecord) + "\r\n";
    return text;
}

std::optional<CodeplugImage> readCodeplugFile(const std::string& content, std::string& error) {
    CodeplugImage image;
    if (content.size() == static_cast<std::size_t>(kImageSize) && !looksLikeSRecords(content)) {
        for (int i = 0; i < kImageSize; ++i)
            image.setByte(i, static_cast<u8>(content[static_cast<std::size_t>(i)]));
        return image;
    }

    std::vector<int> covered(kImageSize, 0);
    std::istringstream in(content);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.size() < 2 || line[0] != 'S' || line[1] != '1')
            continue; // headers, trailers and blank lines carry no image bytes
        const std::string where = "line " + std::to_string(lineNo);
        std::vector<u8> bytes;
        for (std::size_t i = 2; i + 1 < line.size(); i += 2) {
            const int hi = hexValue(line[i]);
            const int lo = hexValue(line[i + 1]);
            if (hi < 0 || lo < 0) {
                error = where + ": not a hexadecimal digit";
                return std::nullopt;
            }
            bytes.push_back(static_cast<u8>(hi * 16 + lo));
        }
        if (line.size() % 2 != 0 || bytes.size() < 4 || bytes[0] + 1u != bytes.size()) {
            error = where + ": record length does not match its count";
            return std::nullopt;
        }
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
            sum += bytes[i];
        if (static_cast<u8>(0xFF - (sum & 0xFF)) != bytes.back()) {
            error = where + ": record checksum is wrong";
            return std::nullopt;
        }
        const int address = (bytes[1] << 8) | bytes[2];
        const int count = static_cast<int>(bytes.size()) - 4;
        if (address + count > kImageSize) {
            error = where + ": record lies outside the 2048-byte codeplug";
            return std::nullopt;
        }
        for (int i = 0; i < count; ++i) {
            image.setByte(address + i, bytes[static_cast<std::size_t>(i) + 3]);
            ++covered[static_cast<std::size_t>(address + i)];
        }
    }
    for (int i = 0; i < kImageSize; ++i) {
        if (covered[static_cast<std::size_t>(i)] != 1) {
            char at[8];
            std::snprintf(at, sizeof at, "%04X", i);
            error = std::string("byte ") + at +
                    (covered[static_cast<std::size_t>(i)] ? " is given twice" : " is missing");
            return std::nullopt;
        }
    }
    return image;
}

} // namespace tarnholm::sim
