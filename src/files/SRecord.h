#pragma once
// Codeplug files are S-record text: one S0 header, 128 S1 records of 16 bytes for addresses
// 0000..07F0 in rising order, one S9 trailer, every line ended by CR LF.
//
//   line 1       S009000056455350524125                      header, data "VESPRA"
//   line 2..129  S113 aaaa dd*16 cc                          42 characters, upper-case hex
//   line 130     S909010056455350524124                      trailer, same data (not a bare S9)
//
// cc is the published S-record checksum: 0xFF minus the low byte of the sum of the count byte, the
// two address bytes and the data bytes. The pagers' files have always carried data in the S9
// record; other tools ignore it.
//
// These functions only translate between bytes and text; the acceptance rules of a loaded image
// live in CodeplugFile.h.

#include "codeplug/CodeplugImage.h"

#include <array>
#include <string>

namespace tarnholm {

constexpr int kRecordCount = kImageSize / 16; // 128 S1 records
constexpr int kRecordLength = 42;             // characters of one S1 record, without CR LF

extern const char* const kHeaderRecord;  // "S009000056455350524125"
extern const char* const kTrailerRecord; // "S909010056455350524124"

// Checksum of S1 record k (address 16k) holding the 16 bytes at data.
u8 s1Checksum(int k, const u8* data);

// The S1 record k of the image, without line end.
std::string s1Record(const CodeplugImage& image, int k);

// The complete file text for the image: 130 lines, each ended by CR LF.
std::string formatSRecords(const CodeplugImage& image);

enum class ParseStatus {
    Ok,
    BadRecord, // a record's checksum characters differ from the recomputed checksum
    Truncated, // the text ends before the 128th record is complete
};

struct ParseResult {
    ParseStatus status = ParseStatus::Ok;
    int record = 0; // the record that failed (0..127)
};

// Decodes the 128 S1 records of text into bytes, record k into 16k..16k+15. A record starts at
// the next "S1" of the text, wherever that is; anything between records is skipped. The count and
// address characters are not read: the checksum is recomputed with the address the record must
// have, so a record out of place fails. Hex digits are read as the pager tool always read them
// (a lower-case letter is not an error by itself, see hexDigitValue); the checksum characters
// must be the upper-case text. Bytes of records before a failure stay in out; later ones do not
// change.
ParseResult parseSRecords(const std::string& text, std::array<u8, kImageSize>& out);

// Value of one hex character: c - '0' below 'A', else c - 0x37, modulo 256.
u8 hexDigitValue(char c);

} // namespace tarnholm
