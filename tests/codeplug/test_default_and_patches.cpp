/*
 * Pins the default codeplug's field values and checks the two operations that rewrite parts of an
 * image: restoring the default ranges and installing a firmware-dependent patch into the data
 * area. The FAT entry at bytes 517 to 523 holds the data start as a big-endian word (0x0600, byte
 * 1536) followed by the length (4 or 320). fatEntryValid, dataChecksumValid and patchVersion read
 * back what installPatch wrote there.
 */
#include "codeplug/CodeplugImage.h"
#include "codeplug/DefaultCodeplug.h"
#include "patches/Patches.h"

#include <gtest/gtest.h>

using namespace tarnholm;

TEST(DefaultCodeplug, FieldsAsTabled) {
    const CodeplugImage& d = defaultCodeplug();
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(d.capcodeAddress(k), 1234560u + k);
    EXPECT_TRUE(d.bit(26, 2));
    EXPECT_EQ(d.baudCode(), 2);
    EXPECT_TRUE(d.codeOff(2) && d.codeOff(3) && d.codeOff(4));
    EXPECT_FALSE(d.codeOff(0) || d.codeOff(1) || d.codeOff(5));
    EXPECT_EQ(d.byte(391), 0x14);
    EXPECT_EQ(d.beepDivider(), 0x2F);
    EXPECT_EQ(d.codeplugStampText(), "010204");
    EXPECT_EQ(d.serialNumber(), "0000000000");
    EXPECT_EQ(d.word16(254), 0xEB38);
    EXPECT_EQ(d.word16(509), 0xE31A);
    EXPECT_TRUE(d.hasPatchSignature());
    EXPECT_TRUE(d.fatEntryValid());
    EXPECT_TRUE(d.dataChecksumValid());
    EXPECT_TRUE(d.pagerIdValid());
    EXPECT_EQ(d.patchVersion(), 2);
    // After the FAT entry everything is 0x60 filler except the four data bytes at 1536 to 1539,
    // which are the length-4 version 2 patch.
    for (int i = 526; i < 2048; ++i) {
        if (i < 1536 || i > 1539) {
            ASSERT_EQ(d.byte(i), 0x60) << i;
        }
    }
}

TEST(DefaultCodeplug, RestoreCopiesOnlyTheFiveRanges) {
    // Filling with 0xA5 makes every byte the restore did not copy stand out.
    CodeplugImage image;
    for (int i = 0; i < kImageSize; ++i)
        image.setByte(i, 0xA5);
    restoreDefaultRanges(image);
    for (int i = 0; i < kImageSize; ++i) {
        const bool restored = (i <= 3) || (i >= 12 && i <= 17) || (i >= 39 && i <= 41) ||
                              (i >= 43 && i <= 253) || (i >= 444 && i <= 483);
        ASSERT_EQ(image.byte(i), restored ? defaultCodeplug().byte(i) : 0xA5) << i;
    }
}

TEST(Patches, ChoiceAndInstallation) {
    struct Case {
        int firmware;
        int version;
        int length;
        u8 fat[7];
    };
    // Firmware up to 10203 gets the 4-byte version 2 patch, 10204 gets version 3 and 10205 onward
    // version 4, both 320 bytes long with the same FAT entry.
    const Case cases[] = {
        {10101, 2, 4, {0x06, 0x00, 0x00, 0x04, 0x08, 0x3C, 0xB1}},
        {10150, 2, 4, {0x06, 0x00, 0x00, 0x04, 0x08, 0x3C, 0xB1}},
        {10203, 2, 4, {0x06, 0x00, 0x00, 0x04, 0x08, 0x3C, 0xB1}},
        {10204, 3, 320, {0x06, 0x00, 0x01, 0x40, 0x07, 0x00, 0xB1}},
        {10205, 4, 320, {0x06, 0x00, 0x01, 0x40, 0x07, 0x00, 0xB1}},
        {10206, 4, 320, {0x06, 0x00, 0x01, 0x40, 0x07, 0x00, 0xB1}},
        {10300, 4, 320, {0x06, 0x00, 0x01, 0x40, 0x07, 0x00, 0xB1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        CodeplugImage image;
        for (int i = 0; i < kImageSize; ++i)
            image.setByte(i, 0x11);
        ASSERT_TRUE(installPatch(image, c.firmware));
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(image.byte(517 + i), c.fat[i]);
        EXPECT_TRUE(image.fatEntryValid());
        EXPECT_TRUE(image.dataChecksumValid());
        EXPECT_EQ(image.patchVersion(), c.version);
        EXPECT_EQ(image.dataLength(), c.length);
        // Bytes 524 to 1279 keep the 0x11 fill, while everything from 1280 on outside the patch
        // data is set to 0x60.
        for (int i = 524; i < 1280; ++i)
            ASSERT_EQ(image.byte(i), 0x11) << "untouched " << i;
        for (int i = 1280; i < 1536; ++i)
            ASSERT_EQ(image.byte(i), 0x60) << i;
        for (int i = 1536 + c.length; i < kImageSize; ++i)
            ASSERT_EQ(image.byte(i), 0x60) << i;
    }
}

TEST(Patches, ImagesHaveTheirLayout) {
    struct Case {
        int firmware, dataBytes;
        u8 trailer[3];
    };
    // The three 320-byte patches share an 8-byte head, pad with 0x60 from the end of their data
    // through byte 316, and end with a 3-byte trailer at 317 to 319.
    for (const Case& c : {Case{10204, 38, {0x03, 0x85, 0xF0}}, Case{10205, 91, {0x04, 0x84, 0xB5}},
                          Case{10206, 151, {0x04, 0x8A, 0x31}}}) {
        SCOPED_TRACE(c.firmware);
        const Patch* p = patchForFirmware(c.firmware);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->bytes.size(), 320u);
        const u8 head[8] = {0xC9, 0x0B, 0xD0, 0x07, 0x97, 0x06, 0x1C, 0xF7};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(p->bytes[std::size_t(i)], head[i]);
        for (int i = c.dataBytes; i <= 316; ++i)
            ASSERT_EQ(p->bytes[std::size_t(i)], 0x60) << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p->bytes[std::size_t(317 + i)], c.trailer[i]);
    }
}

TEST(Patches, TooOldFirmwareChangesNothing) {
    CodeplugImage image = defaultCodeplug();
    const CodeplugImage before = image;
    // Firmware 10100 and 0 both get no patch; installPatch returns false and the image compares
    // equal to its copy.
    EXPECT_FALSE(installPatch(image, 10100));
    EXPECT_FALSE(installPatch(image, 0));
    EXPECT_EQ(image, before);
}

TEST(Patches, HexDecoding) {
    // Two hex digits make one byte, so eight digits give four bytes.
    const auto bytes = decodePatchHex("00A5FF3C");
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[1], 0xA5);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0x3C);
}
