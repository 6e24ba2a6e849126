// The simulated pager itself: its memory bookkeeping, what it accepts on the wire, its faults and
// their text forms, and its codeplug files.

#include "codeplug/DefaultCodeplug.h"
#include "sim/CodeplugText.h"
#include "sim/SimOptions.h"
#include "sim/SimPager.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tarnholm;
using namespace tarnholm::sim;

namespace {

using Bytes = std::vector<u8>;

// Feeds a whole command and collects every answer byte.
Reply send(SimPager& pager, const Bytes& bytes, std::int64_t at = 0) {
    Reply all;
    for (u8 b : bytes) {
        Reply r = pager.receive(b, at);
        all.bytes.insert(all.bytes.end(), r.bytes.begin(), r.bytes.end());
        all.hangUp = all.hangUp || r.hangUp;
    }
    return all;
}

// Builds a five-byte read request: the command byte, the start address high byte first, then the
// count minus one, also high byte first; for example, two bytes at 0x0300 become 0x72 0x03 0x00
// 0x00 0x01.
Bytes readCommand(int address, int count) {
    return {0x72, u8(address >> 8), u8(address), u8((count - 1) >> 8), u8(count - 1)};
}

// Builds a write frame with the same header as a read, then the data, then a 16-bit sum of the
// data bytes, high byte first; sumAdjust adds to that sum so a test can send a frame whose sum is
// wrong.
Bytes writeFrame(int address, const Bytes& data, int sumAdjust = 0) {
    Bytes f{0x77, u8(address >> 8), u8(address), u8((data.size() - 1) >> 8), u8(data.size() - 1)};
    // For the data {1, 2, 3} the sum is 6, so the frame ends in 0x00 0x06; a sumAdjust of 1 sends
    // 7 instead.
    unsigned sum = sumAdjust;
    for (u8 b : data)
        sum += b;
    for (u8 b : data)
        f.push_back(b);
    f.push_back(u8(sum >> 8));
    f.push_back(u8(sum));
    return f;
}

void expectChecksumsValid(const SimPager& pager) {
    // Checks both stored 16-bit checksum words against the sums recomputed from the image, and the
    // data checksum, so a setter that changes a byte must also refresh the block it lies in.
    const CodeplugImage image = pager.image();
    EXPECT_EQ(image.word16(off::ConfigChecksum), image.configChecksum());
    EXPECT_EQ(image.word16(off::AlertChecksum), image.alertChecksum());
    EXPECT_TRUE(image.dataChecksumValid());
}

} // namespace

TEST(SimPager, DefaultMemoryHoldsValidChecksums) {
    SimPager pager;
    expectChecksumsValid(pager);
    // Everything but the two block checksums is the default codeplug; beyond it 0xFF.
    for (int i = 0; i < kImageSize; ++i)
        if (i != 254 && i != 255 && i != 509 && i != 510) {
            // Memory is compared byte by byte with the default codeplug so that a wrong starting
            // byte is reported with its index.
            ASSERT_EQ(pager.memory()[static_cast<std::size_t>(i)], defaultCodeplug().byte(i)) << i;
        }
    // Addresses 2048 and 4095 lie past the codeplug but inside the pager's memory, which is filled
    // with 0xFF.
    EXPECT_EQ(pager.memory()[2048], 0xFF);
    EXPECT_EQ(pager.memory()[4095], 0xFF);
}

TEST(SimPager, SettingsLandInMemoryAndKeepChecksumsValid) {
    SimPager pager;
    pager.setStamp("010210");
    pager.setBandByte(0x0A);
    pager.setSerialNumber("AB12CD34EF");
    pager.setConsistencyByte(0x01);
    ASSERT_TRUE(pager.setPatchVersion(5));
    pager.setPagerId(0xF0, 0x0F);
    const CodeplugImage image = pager.image();
    EXPECT_EQ(image.codeplugStampText(), "010210");
    EXPECT_EQ(image.byte(off::Band), 0x0A);
    EXPECT_EQ(image.serialNumber(), "AB12CD34EF");
    // Offset 0x2E is where setConsistencyByte stores its byte; the later read test at 0x002E
    // relies on this byte being 0 in a fresh pager.
    EXPECT_EQ(image.byte(0x2E), 0x01);
    EXPECT_EQ(image.patchVersion(), 5);
    EXPECT_EQ(image.byte(off::PagerId), 0xF0);
    EXPECT_EQ(image.byte(off::PagerIdComplement), 0x0F);
    expectChecksumsValid(pager);
}

TEST(SimPager, AnswersReadsFromMemory) {
    SimPager pager;
    pager.poke(0x0300, 0x12);
    pager.poke(0x0301, 0xF0);
    // The answer is an ACK, the two data bytes, then their 16-bit sum high byte first: 0x12 + 0xF0
    // = 0x0102, hence 0x01 0x02.
    EXPECT_EQ(send(pager, readCommand(0x0300, 2)).bytes, (Bytes{0x06, 0x12, 0xF0, 0x01, 0x02}));
    // A two-byte read from 0x0FFF would reach 0x1000, one address past the memory, so the only
    // answer is 0x15. The refused read is still logged as an exchange, which is why two exchanges
    // are counted below.
    EXPECT_EQ(send(pager, readCommand(0x0FFF, 2)).bytes, (Bytes{0x15})); // past the memory
    ASSERT_EQ(pager.exchanges().size(), 2u);
    EXPECT_EQ(pager.exchanges()[0].address, 0x0300);
    EXPECT_EQ(pager.exchanges()[0].count, 2);
}

TEST(SimPager, StoresOnlyWritesThatPassTheirSum) {
    SimPager pager;
    // An accepted write is answered with the ACK followed by the completion byte; by default that
    // byte equals the ACK.
    EXPECT_EQ(send(pager, writeFrame(0x0100, {1, 2, 3})).bytes, (Bytes{0x06, 0x06}));
    EXPECT_EQ(pager.memory()[0x0102], 3);
    // The adjusted sum no longer matches the data, so the frame is refused with 0x15 and the 3
    // stored by the first write stays.
    EXPECT_EQ(send(pager, writeFrame(0x0100, {9, 9, 9}, 1)).bytes, (Bytes{0x15}));
    EXPECT_EQ(pager.memory()[0x0102], 3);

    // The completion byte is configurable: after this call a good write ends in 0x0C instead of
    // 0x06.
    pager.setCompletionByte(0x0C);
    EXPECT_EQ(send(pager, writeFrame(0x0200, {7})).bytes, (Bytes{0x06, 0x0C}));
    // Written bytes are kept as sent, even when they spoil a stored checksum.
    EXPECT_NE(pager.image().word16(off::AlertChecksum), pager.image().alertChecksum());
}

TEST(SimPager, ParserRecoversFromNoiseAndAbandonedCommands) {
    SimPager pager;
    // Noise, then a command that starts over within an "S".
    EXPECT_EQ(send(pager, {0x00, 'x', 'S', 'S', 'U', 'j', 'V'}).bytes.at(0), 17);
    // Half a read, then a pause longer than the pager waits: the next command stands alone.
    send(pager, {0x72, 0x00}, 0);
    // The gap of 5000 between the half read sent at time 0 and this one is longer than the pager
    // waits, so the two stray bytes are dropped. The reply is an ACK, the byte 0x00 and a sum of
    // 0x0000.
    EXPECT_EQ(send(pager, readCommand(0x002E, 1), 5000).bytes, (Bytes{0x06, 0x00, 0x00, 0x00}));
    // Only complete commands are counted: one version exchange from the noisy sequence and one
    // read, with the abandoned half read not counted.
    EXPECT_EQ(pager.countOf(Exchange::Version), 1);
    EXPECT_EQ(pager.countOf(Exchange::Read), 1);
}

TEST(SimPager, FaultsHitOnlyTheChosenExchange) {
    SimPager pager;
    // A silence fault fires on the second read at 0x0100 only; reads at other addresses do not
    // count toward that second one.
    pager.addFault({FaultKind::Silence, Exchange::Read, 0x0100, 2});
    EXPECT_FALSE(send(pager, readCommand(0x0100, 1)).bytes.empty());
    EXPECT_FALSE(send(pager, readCommand(0x0000, 1)).bytes.empty()); // other address
    EXPECT_TRUE(send(pager, readCommand(0x0100, 1)).bytes.empty());  // second at 0x0100
    // After it has fired once the fault is spent, so a third read at the same address is answered
    // again.
    EXPECT_FALSE(send(pager, readCommand(0x0100, 1)).bytes.empty());
    // The fault is bound to reads, so a write to 0x0100 is still answered.
    EXPECT_FALSE(send(pager, writeFrame(0x0100, {1})).bytes.empty());
}

TEST(SimPager, HangUpCutsTheAnswerAndSilencesThePager) {
    SimPager pager;
    // The address -1 matches any address, and the last field cuts the answer after 10 bytes.
    pager.addFault({FaultKind::HangUp, Exchange::Read, -1, 0, 10});
    const Reply r = send(pager, readCommand(0x0000, 256));
    // The 256-byte read is stopped after exactly 10 reply bytes, and the reply is flagged as a
    // hang-up.
    EXPECT_EQ(r.bytes.size(), 10u);
    EXPECT_TRUE(r.hangUp);
    // After a hang-up the pager answers nothing at all, not even the version command.
    EXPECT_TRUE(send(pager, {'S', 'U', 'j', 'V'}).bytes.empty());
}

TEST(SimPager, ResetAnswersFollowTheScriptThenAck) {
    SimPager pager;
    // Each reset command takes the next scripted answer in order: an answer of '?', then no
    // answer, then the model answer.
    pager.setResetAnswers({{'?'}, {}, SimPager::modelAnswer()});
    const Bytes reset{'S', 'Q', 'o', 'r', 'R', 'S', 'T'};
    EXPECT_EQ(send(pager, reset).bytes, Bytes{'?'});
    EXPECT_TRUE(send(pager, reset).bytes.empty());
    // The model answer is 18 bytes long.
    EXPECT_EQ(send(pager, reset).bytes.size(), 18u);
    // With the script used up, the pager falls back to a plain ACK; every reset, scripted or not,
    // is counted.
    EXPECT_EQ(send(pager, reset).bytes, Bytes{0x06});
    EXPECT_EQ(pager.countOf(Exchange::Reset), 4);
}

TEST(SimOptions, FaultSpecs) {
    std::string error;
    auto f = parseFault("silence:read,addr=0x100,nth=2", error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->kind, FaultKind::Silence);
    EXPECT_EQ(f->on, Exchange::Read);
    EXPECT_EQ(f->address, 0x100);
    EXPECT_EQ(f->nth, 2);

    // Here "stamp" names a read at address 0x01F7 and not an exchange type of its own.
    f = parseFault("nak:stamp", error);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->on, Exchange::Read);
    EXPECT_EQ(f->address, 0x01F7);

    // When no exchange is named, the fault applies to any exchange.
    f = parseFault("hangup,at=12", error);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->on, Exchange::Any);
    EXPECT_EQ(f->at, 12);

    f = parseFault("lost:write,addr=0x600,at=16", error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->kind, FaultKind::LostWrite);
    EXPECT_EQ(f->on, Exchange::Write);
    EXPECT_EQ(f->address, 0x600);
    EXPECT_EQ(f->at, 16);

    // Each bad spec must be refused and must also leave an error text, which is cleared before
    // each attempt so an old message cannot satisfy the check.
    for (const char* bad : {"", "loud:read", "nak:erase", "nak:read,addr", "nak:read,addr=70000",
                            "nak:read,colour=1", "sum:read,nth=-1"}) {
        error.clear();
        EXPECT_FALSE(parseFault(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(SimOptions, ResetAnswerLists) {
    std::string error;
    // Entries are comma-separated: hex byte pairs, "none" for no answer, and "model" for
    // SimPager::modelAnswer().
    const auto answers = parseResetAnswers("3F,none,model,0615", error);
    ASSERT_TRUE(answers) << error;
    ASSERT_EQ(answers->size(), 4u);
    EXPECT_EQ((*answers)[0], Bytes{0x3F});
    EXPECT_TRUE((*answers)[1].empty());
    EXPECT_EQ((*answers)[2], SimPager::modelAnswer());
    EXPECT_EQ((*answers)[3], (Bytes{0x06, 0x15}));
    // "zz" is not hex, and "6" is an odd number of digits, so neither list is accepted.
    EXPECT_FALSE(parseResetAnswers("3F,zz", error));
    EXPECT_FALSE(parseResetAnswers("6", error));
}

TEST(CodeplugText, MemoryFilesRoundTripAndDamageIsRefused) {
    CodeplugImage image = defaultCodeplug();
    // 0x7FF is the last byte of the last S1 record (address 07F0), so the round trip covers the
    // very end of the image.
    image.setByte(0x7FF, 0xA5);
    const std::string text = codeplugFileText(image);
    std::string error;
    auto back = readCodeplugFile(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, image);

    std::string damaged = text;
    // S1 records hold 16 data bytes each, so address 0010 is the second data record. The offset +9
    // lands on the second hex digit of its first data byte, and flipping one bit there breaks the
    // record's checksum.
    damaged[damaged.find("S1130010") + 9] ^= 1; // one data digit
    EXPECT_FALSE(readCodeplugFile(damaged, error));
    EXPECT_EQ(error, "S1 record 2 (address 0010) has a wrong checksum or stands out of place");

    // The record at 07F0 is data record 0x7F0 / 16 + 1 = 128. Keeping 30 of its characters leaves
    // the record incomplete.
    const std::string cut = text.substr(0, text.find("S11307F0") + 30);
    EXPECT_FALSE(readCodeplugFile(cut, error));
    EXPECT_EQ(error, "S1 record 128 (address 07F0) is missing or cut short");

    // A raw binary of exactly kImageSize bytes is also accepted as a codeplug file, while one byte
    // fewer is refused.
    std::string binary(reinterpret_cast<const char*>(image.data()), kImageSize);
    back = readCodeplugFile(binary, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, image);
    EXPECT_FALSE(readCodeplugFile(binary.substr(1), error));
}
