/*
 * Builds and reads the codeplug's S-record text. A template with every line, address and record
 * length already in place is made once. formatSRecords copies that template and overwrites only
 * the 32 data characters and 2 checksum characters of each S1 record, so every record sits at a
 * fixed offset: the header plus CR LF, then 44 characters per record. parseSRecords instead
 * searches for each "S1" and checks it with the address the record must have. Both directions use
 * s1Checksum.
 */
#include "SRecord.h"

#include <cstdio>

namespace tarnholm {

const char* const kHeaderRecord = "S009000056455350524125";
const char* const kTrailerRecord = "S909010056455350524124";

namespace {

constexpr u8 kS1Count = 0x13; // 2 address bytes + 16 data bytes + 1 checksum byte

const char kHexDigits[] = "0123456789ABCDEF";

void putHex(std::string& s, std::size_t at, u8 value) {
    s[at] = kHexDigits[value >> 4];
    s[at + 1] = kHexDigits[value & 0x0F];
}

// The file as the writer starts it: every line in place, data and checksums still placeholders.
std::string fileTemplate() {
    std::string t;
    t.reserve(std::size_t(kRecordCount + 2) * (kRecordLength + 2));
    t += kHeaderRecord;
    t += "\r\n";
    for (int k = 0; k < kRecordCount; ++k) {
        // Four address characters, then 34 filler characters (32 for data, 2 for the checksum),
        // make up the 42 characters of kRecordLength.
        std::string line = "S113" + std::string(4, '0') + std::string(34, 'F');
        // Address 16k is split into two bytes: k = 33 gives 0x0210, with high byte 33/16 = 2 and
        // low byte 16*(33%16) = 0x10.
        putHex(line, 4, static_cast<u8>(k / 16));
        putHex(line, 6, static_cast<u8>(16 * (k % 16)));
        t += line;
        t += "\r\n";
    }
    t += kTrailerRecord;
    t += "\r\n";
    return t;
}

} // namespace

u8 s1Checksum(int k, const u8* data) {
    // Example: k = 0 with 16 zero bytes gives a sum of 0x13 and a checksum of 0xEC.
    unsigned sum = kS1Count + unsigned(k / 16) + 16u * unsigned(k % 16);
    for (int n = 0; n < 16; ++n)
        sum += data[n];
    return static_cast<u8>(0xFF - (sum & 0xFF));
}

std::string s1Record(const CodeplugImage& image, int k) {
    const std::size_t firstRecord = std::string(kHeaderRecord).size() + 2;
    // Formats the whole file and then cuts out record k, so each call costs one full formatting.
    return formatSRecords(image).substr(firstRecord + std::size_t(k) * (kRecordLength + 2),
                                        kRecordLength);
}

std::string formatSRecords(const CodeplugImage& image) {
    // Built on the first call only; each call then works on its own copy.
    static const std::string kTemplate = fileTemplate();
    std::string text = kTemplate;
    const std::size_t firstRecord = std::string(kHeaderRecord).size() + 2;
    for (int k = 0; k < kRecordCount; ++k) {
        const std::size_t at = firstRecord + std::size_t(k) * (kRecordLength + 2);
        const u8* data = image.data() + 16 * k;
        for (int n = 0; n < 16; ++n)
            putHex(text, at + std::size_t(8 + 2 * n), data[n]);
        putHex(text, at + 40, s1Checksum(k, data));
    }
    return text;
}

u8 hexDigitValue(char c) {
    const unsigned u = static_cast<unsigned char>(c);
    return static_cast<u8>(u < 'A' ? u - 0x30 : u - 0x37);
}

ParseResult parseSRecords(const std::string& text, std::array<u8, kImageSize>& out) {
    std::size_t pos = 0;
    for (int k = 0; k < kRecordCount; ++k) {
        const std::size_t s = text.find("S1", pos);
        // All 42 characters from s must exist, since the checksum characters at s + 40 and s + 41
        // are read.
        if (s == std::string::npos || text.size() - s < std::size_t(kRecordLength))
            return {ParseStatus::Truncated, k};
        u8 bytes[16];
        for (int n = 0; n < 16; ++n) {
            const u8 high = hexDigitValue(text[s + std::size_t(8 + 2 * n)]);
            const u8 low = hexDigitValue(text[s + std::size_t(9 + 2 * n)]);
            bytes[n] = static_cast<u8>((high << 4) | low);
        }
        for (int n = 0; n < 16; ++n)
            out[std::size_t(16 * k + n)] = bytes[n];
        const u8 sum = s1Checksum(k, bytes);
        if (text[s + 40] != kHexDigits[sum >> 4] || text[s + 41] != kHexDigits[sum & 0x0F])
            return {ParseStatus::BadRecord, k};
        // The next search starts after this record, so no record is found twice.
        pos = s + std::size_t(kRecordLength);
    }
    return {ParseStatus::Ok, kRecordCount};
}

} // namespace tarnholm
