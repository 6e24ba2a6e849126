/*
 * Checks where CodeplugImage keeps its fields, stamps and block checksums, and how it bounds the
 * FAT entry. Also checks the Encodings conversions between stored codes and shown values for
 * cadences, voltages, beep dividers, LED times and decoder constants.
 */
#include "codeplug/CodeplugImage.h"
#include "codeplug/Encodings.h"

#include <gtest/gtest.h>

using namespace tarnholm;

// A checksum is the one's complement of its block's byte sum, so an all-zero image gets 0xFFFF in
// both blocks.
TEST(CodeplugImage, AllZeroBlocksGetFFFFChecksums) {
    CodeplugImage image;
    image.storeBlockChecksums();
    EXPECT_EQ(image.byte(254), 0xFF);
    EXPECT_EQ(image.byte(255), 0xFF);
    EXPECT_EQ(image.byte(509), 0xFF);
    EXPECT_EQ(image.byte(510), 0xFF);
}

// Bytes 0 to 253 sum into 254 to 255 and bytes 256 to 508 into 509 to 510: 0x01 + 0x02 gives
// ~0x03, and 0x10 + 0x20 gives ~0x30.
TEST(CodeplugImage, ChecksumsCoverExactlyTheirBlocks) {
    CodeplugImage image;
    image.setByte(0, 0x01);
    image.setByte(253, 0x02);
    image.setByte(254, 0x77); // the old checksum itself is not summed
    image.setByte(256, 0x10);
    image.setByte(508, 0x20);
    image.setByte(511, 0x99); // outside both blocks
    image.storeBlockChecksums();
    EXPECT_EQ(image.word16(254), static_cast<u16>(~0x03u));
    EXPECT_EQ(image.word16(509), static_cast<u16>(~0x30u));
}

TEST(CodeplugImage, FieldPositions) {
    CodeplugImage image;
    image.setCapcodeAddress(2, 1234562);
    // Capcode 2 sits at byte 24 as a 24-bit word holding the address times 8.
    EXPECT_EQ(image.word24(24), 1234562u * 8);
    image.setCodeOff(0, true);
    image.setCodeOff(5, true);
    image.setCodeOff(1, true);
    EXPECT_EQ(image.byte(38), 0x01);
    EXPECT_EQ(image.byte(37), 0x11);
    // Baud code 7 sets the top three bits of byte 37 (0xE0) and keeps the code-off bits already
    // there, so 0x11 becomes 0xF1.
    image.setBaudCode(7);
    EXPECT_EQ(image.byte(37), 0xF1);
    image.setByte(11, 0x14);
    // Bit 4 of byte 11 counts as PLL type 1 and bit 2 adds 2, so 0x14 reads as 3.
    EXPECT_EQ(image.pllType(), 3);
    image.setByte(11, 0x10);
    EXPECT_EQ(image.pllType(), 1);
    // 0x32 splits into band class 1 (bits 1 and 2) and sub-band 6 (bits 3 and up).
    image.setByte(492, 0x32);
    EXPECT_EQ(image.bandClass(), 1);
    EXPECT_EQ(image.subBand(), 6);
    image.setCodeFlag(3, alertbit::Vibrate, true);
    EXPECT_EQ(image.byte(337), 0x08);
}

TEST(CodeplugImage, Stamps) {
    CodeplugImage image;
    // The firmware stamp is stored as two decimal digits per byte: 10204 becomes 01, 02, 04.
    image.setFirmwareStamp(10204);
    EXPECT_EQ(image.byte(484), 0x01);
    EXPECT_EQ(image.byte(485), 0x02);
    EXPECT_EQ(image.byte(486), 0x04);
    EXPECT_EQ(image.firmwareStamp(), 10204);
    image.setCodeplugStamp("010209");
    EXPECT_EQ(image.codeplugStamp(), 10209);
    image.setByte(505, 'A');
    EXPECT_EQ(image.codeplugStamp(), 0);
}

TEST(CodeplugImage, DataAreaChecksAndOutOfRangeEntries) {
    CodeplugImage image;
    // FatEntry pointing past the end of the image is invalid, never read beyond it.
    image.setWord16(517, 0x07F0);
    image.setWord16(519, 0x0100);
    EXPECT_FALSE(image.dataChecksumValid());
    EXPECT_EQ(image.patchVersion(), -1);
    image.setWord16(519, 0x0001);
    EXPECT_FALSE(image.dataChecksumValid());
}

TEST(Encodings, CadenceTextBothWays) {
    EXPECT_EQ(cadenceToText(0x55), "01010101");
    EXPECT_EQ(cadenceToText(0x80), "10000000");
    EXPECT_EQ(textToCadence("11001100"), 0xCC);
    EXPECT_EQ(cadence16ToText(0xAA55), "1010101001010101");
    EXPECT_EQ(textToCadence16("1010101001010101"), 0xAA55);
}

TEST(Encodings, BatteryAndAlternativeVoltages) {
    struct Case {
        int centivolts;
        u8 code;
        const char* shown;
    };
    for (const Case& c : {Case{150, 127, "1.51"}, Case{100, 84, "1.00"}, Case{125, 105, "1.25"}}) {
        SCOPED_TRACE(c.centivolts);
        // 150 centivolts stores code 127, which shows as 1.51 rather than 1.50.
        EXPECT_EQ(batteryCodeFromCentivolts(c.centivolts), c.code);
        EXPECT_EQ(batteryText(c.code), c.shown);
    }
    EXPECT_EQ(altVoltageFromCentivolts(144), 0x5E);
    EXPECT_EQ(altVoltageText(0x5E), "1.44");
}

TEST(Encodings, BeepDivider) {
    for (auto [hz, shown] : {std::pair{1000, 1000}, std::pair{4000, 3968}, std::pair{2800, 2786}}) {
        SCOPED_TRACE(hz);
        // The value shown is what the chosen divider reaches, so 4000 Hz comes back as 3968 and
        // 2800 Hz as 2786.
        EXPECT_EQ(beepHertz(beepDividerFromHertz(hz)), shown);
    }
    EXPECT_EQ(beepHertz(0x2F), 2728);
}

TEST(Encodings, LedTicksInBothScales) {
    // The new scale is 12.8 ticks per tenth (5 gives 64, 35 gives 448) and the old one 409.2 (5
    // gives 2046, 35 gives 14322); each tenth from 1 to 100 must survive the round trip.
    EXPECT_EQ(ledTicksFromTenths(5, true), 0x0040);
    EXPECT_EQ(ledTicksFromTenths(35, true), 0x01C0);
    EXPECT_EQ(ledTicksFromTenths(5, false), 0x07FE);
    EXPECT_EQ(ledTicksFromTenths(35, false), 0x37F2);
    for (int tenths = 1; tenths <= 100; ++tenths) {
        EXPECT_EQ(ledTenthsFromTicks(ledTicksFromTenths(tenths, true), true), tenths);
        EXPECT_EQ(ledTenthsFromTicks(ledTicksFromTenths(tenths, false), false), tenths);
    }
}

TEST(Encodings, LedRescaleOnNewScaleChange) {
    CodeplugImage image;
    image.setNewScale(true);
    image.setStandbyLedOn(0x0040);
    image.setStandbyLedOff(0x01C0);
    // A scale change converts both standby times between the two ratios; passing the current scale
    // converts nothing.
    changeLedScale(image, false);
    EXPECT_FALSE(image.newScale());
    EXPECT_EQ(image.standbyLedOn(), 0x07FE);
    EXPECT_EQ(image.standbyLedOff(), 0x37F2);
    changeLedScale(image, false); // no change, no conversion
    EXPECT_EQ(image.standbyLedOn(), 0x07FE);
    changeLedScale(image, true);
    EXPECT_EQ(image.standbyLedOn(), 0x0040);
    EXPECT_EQ(image.standbyLedOff(), 0x01C0);
}

TEST(Encodings, DecoderConstantsByBaudAndClass) {
    struct Case {
        u8 baud;
        int bandClass;
        bool type2;
        u8 b38, b36, b42;
    };
    const Case cases[] = {
        {1, 0, false, 0x10, 0x00, 0x20}, {2, 0, false, 0x20, 0x40, 0x48},
        {7, 0, false, 0x20, 0x40, 0x7C}, {1, 1, false, 0x30, 0x00, 0x18},
        {2, 2, false, 0x80, 0x40, 0x30}, {7, 1, false, 0xE0, 0x40, 0x60},
        {1, 1, true, 0x10, 0x80, 0x10},  {2, 0, true, 0x20, 0x40, 0x24},
        {7, 2, true, 0x40, 0x80, 0x48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.baud) << "/" << c.bandClass << "/" << c.type2);
        CodeplugImage image;
        // These low bits are set beforehand to show that only the constants' own bits in bytes 36,
        // 38 and 42 are replaced.
        image.setByte(36, 0x3F); // other bits stay
        image.setByte(38, 0x0F);
        image.setByte(42, 0x03);
        image.setBaudCode(c.baud);
        image.setByte(492, static_cast<u8>(c.bandClass << 1));
        applyDecoderConstants(image, c.type2);
        EXPECT_EQ(image.byte(38), c.b38 | 0x0F);
        EXPECT_EQ(image.byte(36), c.b36 | 0x3F);
        EXPECT_EQ(image.byte(42), c.b42 | 0x03);
    }
    // Baud code 3 has no constants, so byte 38 keeps 0xAB.
    CodeplugImage odd;
    odd.setBaudCode(3);
    odd.setByte(38, 0xAB);
    applyDecoderConstants(odd, false);
    EXPECT_EQ(odd.byte(38), 0xAB);
}
