/*
 * Checks the band-byte classification and its three uses: after loading a file, after reading a
 * pager and before programming one. bandOf takes the group from bits 1–2 and the sub-band from
 * bits 3–5, and 8 of the 32 pairs count as consistent. The read and program modes each have a
 * verdict function that returns pass plus an optional box. The bandCheck wrappers show that box
 * through a RecordingPrompter and update PagerData.
 */
#include "codeplug/BandCheck.h"

#include <gtest/gtest.h>

using namespace tarnholm;

namespace {
const char* const kEeprom =
    "EEPROM Data Error,please\ncontact service center for further information.";
const char* const kFileData = "File Data Error,please Load new file codeplug or Read Pager again.";
std::string bandMessage(const char* range) {
    return std::string("Frequency band no Match, Please Read Pager or Load Codeplug again.\n"
                       "Pager's frequency range is ") +
           range + ".";
}
std::string frequencyMessage(const char* range) {
    return std::string("Frequency no Match, Please Read Pager or Load Codeplug again.\n"
                       "Pager's frequency range is ") +
           range + ".";
}
// Inverse of bandOf: the group goes into bits 1–2 and the sub-band into bits 3–5, and otherBits
// fills bits that bandOf ignores.
u8 bandByte(int group, int subBand, u8 otherBits = 0) {
    return static_cast<u8>(otherBits | (subBand << 3) | (group << 1));
}
} // namespace

TEST(BandCheck, Classification) {
    // 0xF3 gives (0xF3 >> 1) & 3 = 1 and (0xF3 >> 3) & 7 = 6; the top bits and bit 0 do not count.
    EXPECT_EQ(bandOf(0xC0 | 0x32 | 0x01), (BandPair{1, 6}));
    int consistent = 0;
    for (int g = 0; g < 4; ++g)
        for (int s = 0; s < 8; ++s)
            consistent += bandConsistent({g, s});
    EXPECT_EQ(consistent, 8);
    for (const BandPair p : {BandPair{0, 0}, BandPair{1, 1}, BandPair{1, 2}, BandPair{1, 3},
                             BandPair{1, 6}, BandPair{1, 7}, BandPair{2, 4}, BandPair{2, 5}})
        EXPECT_TRUE(bandConsistent(p)) << p.group << "/" << p.subBand;
    const char* ranges[8] = {"929.0000~932.0000", "143.0000~152.9875", "153.0000~162.9875",
                             "163.0000~174.0000", "450.0000~459.9875", "460.0000~470.0000",
                             "137.0000~142.9875", "137.0000~142.9875"};
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(bandRangeText(s), ranges[s]);
    // Sub-band 8 is outside the table and yields an empty text.
    EXPECT_EQ(bandRangeText(8), "");
}

TEST(BandCheck, FileModeRecordsTheBandAndShowsItsMessage) {
    // Inconsistent pairs in group 3 (0x06, 0x3E) get the file-data box and the other inconsistent
    // pairs the EEPROM box; consistent ones pass silently. Every byte is recorded as the last
    // found band, while bandClass stays 0.
    const std::pair<u8, const char*> cases[] = {
        {0x00, nullptr}, {0x08, kEeprom}, {0x06, kFileData}, {0x0A, nullptr},
        {0x32, nullptr}, {0x22, kEeprom}, {0x2C, nullptr},   {0x3E, kFileData},
        {0xC0, nullptr}, {0x12, nullptr}, {0x24, nullptr},   {0x04, kEeprom},
    };
    for (const auto& [b, message] : cases) {
        PagerData state;
        RecordingPrompter prompter;
        EXPECT_EQ(bandCheckFile(b, state, prompter), message == nullptr) << int(b);
        EXPECT_EQ(state.lastFoundBandClass, bandOf(b).group);
        EXPECT_EQ(state.lastFoundSubBand, bandOf(b).subBand);
        EXPECT_EQ(state.bandClass, 0);
        if (message) {
            EXPECT_EQ(prompter.boxes, std::vector{MessageBox::plain(message)}) << int(b);
        } else {
            EXPECT_TRUE(prompter.boxes.empty());
        }
    }
}

TEST(BandCheck, ReadMode) {
    PagerData state;
    RecordingPrompter prompter;
    // No byte read means Reading Fail.
    EXPECT_FALSE(bandCheckRead(std::nullopt, state, prompter));
    EXPECT_EQ(prompter.boxes,
              std::vector{MessageBox::captioned("Error", "Reading Fail", BoxIcon::Error)});

    // In read mode every inconsistent pair, group 3 included, gets the EEPROM box.
    for (const u8 b : {u8(0x06), u8(0x08), u8(0x22)}) {
        EXPECT_FALSE(readModeVerdict(b).pass);
        EXPECT_EQ(readModeVerdict(b).box, MessageBox::plain(kEeprom)) << int(b);
    }
    EXPECT_TRUE(readModeVerdict(0x2C).pass);
    EXPECT_FALSE(readModeVerdict(0x2C).box);

    // The found pair is recorded even when the check fails.
    EXPECT_FALSE(bandCheckRead(u8(0x22), state, prompter));
    EXPECT_EQ(state.lastFoundBandClass, 1);
    EXPECT_EQ(state.lastFoundSubBand, 4);
}

TEST(BandCheck, ProgramMode) {
    struct Case {
        BandPair editor;
        std::optional<u8> pager;
        bool pass;
        std::optional<MessageBox> box;
    };
    // The table expects that a pager in group 3 passes. An inconsistent pager pair passes only in
    // the editor's group and otherwise fails with no box. A consistent pair in another group gets
    // the frequency box, and in the same group with another sub-band the band box; both name the
    // pager's sub-band range.
    const Case cases[] = {
        {{1, 2}, 0x0A, false, MessageBox::plain(bandMessage("143.0000~152.9875"))},
        {{0, 0}, 0x24, false, MessageBox::plain(frequencyMessage("450.0000~459.9875"))},
        {{1, 1}, bandByte(2, 5), false, MessageBox::plain(frequencyMessage("460.0000~470.0000"))},
        {{0, 0}, bandByte(3, 2), true, std::nullopt},
        {{2, 5}, bandByte(3, 5), true, std::nullopt},
        {{1, 2}, bandByte(1, 2, 0xC0), true, std::nullopt},
        {{1, 2}, bandByte(1, 4), true, std::nullopt},  // same group, pager pair inconsistent
        {{0, 0}, bandByte(1, 4), false, std::nullopt}, // other group, pager pair inconsistent
        {{2, 4}, bandByte(1, 6), false, MessageBox::plain(frequencyMessage("137.0000~142.9875"))},
        {{1, 6}, bandByte(1, 7), false, MessageBox::plain(bandMessage("137.0000~142.9875"))},
        {{1, 3},
         std::nullopt,
         false,
         MessageBox::captioned("Error", "Programming Fail", BoxIcon::Error)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const BandVerdict v = programModeVerdict(c.pager, c.editor);
        EXPECT_EQ(v.pass, c.pass);
        EXPECT_EQ(v.box, c.box);

        PagerData state;
        state.bandClass = c.editor.group;
        state.subBand = c.editor.subBand;
        RecordingPrompter prompter;
        EXPECT_EQ(bandCheckProgram(c.pager, state, prompter), c.pass);
        EXPECT_EQ(prompter.boxes.size(), c.box ? 1u : 0u);
        // Program mode leaves the last-found fields untouched.
        EXPECT_EQ(state.lastFoundBandClass, 0);
        EXPECT_EQ(state.lastFoundSubBand, 0);
    }
}
