/*
 * Checks the S-record text form of a codeplug image. formatSRecords writes a header record, one S1
 * record per 16 image bytes and an end record, each line ended by CR LF. parseSRecords reads such
 * text back into a byte array and returns a status, plus the index of the data record that failed.
 * The helpers textOf, recordOffset, withRecord, validImage, s1Record and s1Checksum come from the
 * test support header; recordOffset(k) serves as the character offset of data record k in
 * formatted text.
 */
#include "TestSupport.h"

#include "files/SRecord.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace tarnholm;
using namespace tarnholm::test;

TEST(SRecord, ZeroRecordAt0100) {
    CodeplugImage image;
    // With an all-zero image, record 16 sits at address 16 * 16 = 0x0100. Its count 0x13 covers
    // two address bytes, 16 data bytes and the checksum. Only 0x13 + 0x01 + 0x00 are non-zero, so
    // the checksum is 0xEB, making the sum 0xFF.
    EXPECT_EQ(s1Record(image, 16), "S1130100" + std::string(32, '0') + "EB");
}

TEST(SRecord, FileLayout) {
    CodeplugImage image;
    // Byte i holds (i * 7 + 3) mod 256, so neighbouring bytes differ and the round trip at the end
    // checks every position.
    for (int i = 0; i < kImageSize; ++i)
        image.setByte(i, static_cast<u8>(i * 7 + 3));
    const std::string text = formatSRecords(image);
    // The header and end lines are 22 characters plus CR LF (24 each), and the 128 data lines are
    // 42 characters plus CR LF (44 each).
    ASSERT_EQ(text.size(), std::size_t(2 * 24 + 128 * 44));

    std::vector<std::string> lines;
    std::size_t pos = 0;
    // The text is split on CR LF; a last line without CR LF fails the ASSERT below, so formatted
    // text must end in CR LF.
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    ASSERT_EQ(lines.size(), 130u);
    EXPECT_EQ(lines.front(), "S009000056455350524125");
    EXPECT_EQ(lines.back(), "S909010056455350524124");
    for (int k = 0; k < kRecordCount; ++k) {
        const std::string& line = lines[std::size_t(k + 1)];
        ASSERT_EQ(line.size(), 42u);
        char prefix[9];
        // Data record k starts at address 16 * k, written as four upper-case hex digits after
        // "S113".
        std::snprintf(prefix, sizeof prefix, "S113%04X", 16 * k);
        EXPECT_EQ(line.substr(0, 8), prefix);
        // Only upper-case hex digits and the leading S may appear; lower case would be rejected
        // here.
        EXPECT_EQ(line.find_first_not_of("0123456789ABCDEFS"), std::string::npos) << line;
        // The checksum makes the sum of all bytes after the type 0xFF.
        unsigned sum = 0;
        // Characters 2..41 are 20 bytes: the count, two address bytes, 16 data bytes and the
        // checksum.
        for (std::size_t i = 2; i < 42; i += 2)
            sum += unsigned(std::stoul(line.substr(i, 2), nullptr, 16));
        EXPECT_EQ(sum & 0xFF, 0xFFu) << line;
    }
    // The data of record 0 begins with bytes 0..3 of i * 7 + 3: 3, 10, 17, 24.
    EXPECT_EQ(lines[1].substr(8, 8), "030A1118");

    std::array<u8, kImageSize> back{};
    EXPECT_EQ(parseSRecords(text, back).status, ParseStatus::Ok);
    EXPECT_EQ(back, image.bytes());
}

TEST(SRecord, SwappedRecordsFailAtTheFirstMisplacedOne) {
    const std::string text = textOf(validImage());
    // Each data record is 42 characters long, starting at recordOffset of its index.
    const std::string r5 = text.substr(recordOffset(5), 42);
    const std::string r9 = text.substr(recordOffset(9), 42);
    std::array<u8, kImageSize> out{};
    // Records 5 and 9 trade places. The parser refuses the first record whose address does not
    // match its position, so it reports index 5, not 9.
    const ParseResult r = parseSRecords(withRecord(withRecord(text, 5, r9), 9, r5), out);
    EXPECT_EQ(r.status, ParseStatus::BadRecord);
    EXPECT_EQ(r.record, 5);
}

TEST(SRecord, TextBetweenRecordsIsSkippedUnlessItHoldsS1) {
    const CodeplugImage image = validImage();
    std::string text = textOf(image);
    // Blank lines, a garbage line before record 3, a comment before the header and a trailing line
    // that mentions S0 and S9 inside its text are all passed over.
    text.insert(recordOffset(3), "garbage line\r\n\r\n");
    text.insert(0, "; a comment\r\n");
    text += "trailing text S0 S9\r\n";
    std::array<u8, kImageSize> out{};
    EXPECT_EQ(parseSRecords(text, out).status, ParseStatus::Ok);
    EXPECT_EQ(out, image.bytes());

    std::string withS1 = textOf(image);
    // A line holding S1 anywhere, even after other characters, is taken as a record and fails at
    // position 3.
    withS1.insert(recordOffset(3), "xxS1\r\n");
    const ParseResult r = parseSRecords(withS1, out);
    EXPECT_EQ(r.status, ParseStatus::BadRecord);
    EXPECT_EQ(r.record, 3);
}

TEST(SRecord, LowerCaseDigits) {
    CodeplugImage image = validImage();
    image.setByte(0, 0xAB);
    image.setByte(1, 0x4B);
    // Choose byte 3 so that the record's checksum starts with a letter.
    for (int v = 0; v < 256; ++v) {
        image.setByte(3, static_cast<u8>(v));
        if (s1Checksum(0, image.data()) >= 0xA0)
            break;
    }
    const std::string text = textOf(image);
    // Bytes 0 and 1 appear as characters 8..11 of record 0, right after the "S113" type, count and
    // address.
    ASSERT_EQ(text.substr(recordOffset(0) + 8, 4), "AB4B");
    // Character 40 is the high digit of the record checksum; the loop above made it a letter, so
    // lowering it changes it.
    ASSERT_GE(text[recordOffset(0) + 40], 'A');

    struct Case {
        std::size_t at; // character of the record made lower case
        ParseStatus status;
        int byte; // image byte to look at
        u8 value;
    };
    // High digit: same value. Low digit: high * 16 OR (value + 0x20), so 4b reads as 0x6B and
    // the record checksum no longer matches. A lower-case checksum character never matches.
    const Case cases[] = {
        {8, ParseStatus::Ok, 0, 0xAB},
        {11, ParseStatus::BadRecord, 1, 0x6B},
        {40, ParseStatus::BadRecord, 1, 0x4B},
    };
    for (const Case& c : cases) {
        std::string t = text;
        // std::tolower leaves digits unchanged, so each case only alters a letter.
        t[recordOffset(0) + c.at] = char(std::tolower(t[recordOffset(0) + c.at]));
        std::array<u8, kImageSize> out{};
        EXPECT_EQ(parseSRecords(t, out).status, c.status) << c.at;
        // The byte lands in out even when the record is refused: case two reads 0x6B, so data
        // bytes are stored before the checksum is judged.
        EXPECT_EQ(out[std::size_t(c.byte)], c.value) << c.at;
    }
}

TEST(SRecord, TruncatedText) {
    const std::string text = textOf(validImage());
    // The cuts are: empty text, record 0 missing its last character, text ending just before
    // record 127, and record 127 missing its last character.
    const std::size_t cuts[] = {0, recordOffset(0) + 41, recordOffset(127), recordOffset(127) + 41};
    for (std::size_t cut : cuts) {
        std::array<u8, kImageSize> out{};
        const ParseResult r = parseSRecords(text.substr(0, cut), out);
        EXPECT_EQ(r.status, ParseStatus::Truncated) << cut;
    }
    std::array<u8, kImageSize> out{};
    // Text ending right after the 42 characters of record 127, with no CR LF and no end record,
    // still parses as Ok.
    EXPECT_EQ(parseSRecords(text.substr(0, recordOffset(127) + 42), out).status, ParseStatus::Ok);
}
