/*
 * Converts codeplug images to file text and back for the simulated pager. Writing always produces
 * S-records, and reading accepts S-records or a raw image.
 */
#include "CodeplugText.h"

#include "files/SRecord.h"

#include <cstdio>

namespace tarnholm::sim {

namespace {

bool looksLikeSRecords(const std::string& content) {
    const auto first = content.find_first_not_of(" \t\r\n");
    return first != std::string::npos && content[first] == 'S';
}

} // namespace

std::string codeplugFileText(const CodeplugImage& image) {
    return formatSRecords(image);
}

std::optional<CodeplugImage> readCodeplugFile(const std::string& content, std::string& error) {
    CodeplugImage image;
    // A file of exactly kImageSize bytes whose first non-blank character is 'S' is still parsed as
    // S-records.
    if (content.size() == static_cast<std::size_t>(kImageSize) && !looksLikeSRecords(content)) {
        for (int i = 0; i < kImageSize; ++i)
            image.setByte(i, static_cast<u8>(content[static_cast<std::size_t>(i)]));
        return image;
    }
    const ParseResult result = parseSRecords(content, image.bytes());
    if (result.status == ParseStatus::Ok)
        return image;
    char address[8];
    // The address is 16 times the zero-based record index. A failure in record 5 reads "S1 record
    // 6 (address 0050)".
    std::snprintf(address, sizeof address, "%04X", 16 * result.record);
    error =
        std::string("S1 record ") + std::to_string(result.record + 1) + " (address " + address +
        (result.status == ParseStatus::Truncated ? ") is missing or cut short"
                                                 : ") has a wrong checksum or stands out of place");
    return std::nullopt;
}

} // namespace tarnholm::sim
