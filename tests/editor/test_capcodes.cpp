/*
 * Tests the capcode editor's address rules: which POCSAG addresses are legal, how committing one
 * edited code repairs an illegal or empty entry and refuses a duplicate, how an erased word is
 * shown, and how advancing all codes by their steps skips the gaps, collects its repair notes into
 * one box and refuses a clash or a move past either end. Each test builds a CodeplugImage and
 * CapcodeEdits, calls commitCapcode, displayCapcode or advanceCapcodes, and compares the shown
 * text, the stored word and the message boxes.
 */
#include "codeplug/Capcodes.h"
#include "codeplug/DefaultCodeplug.h"

#include <gtest/gtest.h>

using namespace tarnholm;

namespace {

// Returns the box texts in order and fails the test for any box whose caption is not kAppTitle, so
// every comparison of texts below also checks the caption.
std::vector<std::string> texts(const std::vector<MessageBox>& boxes) {
    std::vector<std::string> out;
    for (const auto& b : boxes) {
        EXPECT_EQ(b.caption, kAppTitle) << b.text;
        out.push_back(b.text);
    }
    return out;
}

// Six enabled codes with distinct addresses 1000..1005 stored in the image.
struct Fixture {
    CodeplugImage image;
    CapcodeEdits edits;
    // Texts and image agree at the start; advanceCapcodes works from the texts, which the second
    // case of DuplicateAfterAdvanceKeepsEveryAddress shows by changing only them.
    Fixture() {
        for (int k = 0; k < kCodeCount; ++k) {
            edits.texts[std::size_t(k)] = addressText(1000 + k);
            edits.enabled[std::size_t(k)] = true;
            image.setCapcodeAddress(k, u32(1000 + k));
        }
    }
};

// Builds one note of advanceCapcodes' collected message: code is the number the message shows
// (callers pass the index plus one), old the illegal value reached and now the value used; each
// note starts with a newline, so several notes join into one box text.
std::string line(int code, long long old, long long now) {
    return "\nAddress " + std::to_string(code) + "(" + std::to_string(old) +
           ") is an illegal POCSAG address! The next legal address(" + std::to_string(now) +
           ") will be used.";
}

} // namespace

TEST(Capcodes, LegalRanges) {
    struct Case {
        long long address;
        bool legal;
        long long nearest;
    };
    // The legal ranges are 8..2007663, 2007672..2045055 and 2045064..2097151. Below 8 the nearest
    // is 8, inside a gap it is the address just below the gap, above 2097151 it is 2097151, and -1
    // also gives 2097151 rather than 8.
    const Case cases[] = {
        {-1, false, 2097151},
        {0, false, 8},
        {7, false, 8},
        {8, true, 8},
        {2007663, true, 2007663},
        {2007664, false, 2007663},
        {2007671, false, 2007663},
        {2007672, true, 2007672},
        {2045055, true, 2045055},
        {2045056, false, 2045055},
        {2045063, false, 2045055},
        {2045064, true, 2045064},
        {2097151, true, 2097151},
        {2097152, false, 2097151},
        {9999999, false, 2097151},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLegalAddress(c.address), c.legal) << c.address;
        EXPECT_EQ(nearestLegalAddress(c.address), c.nearest) << c.address;
    }
}

TEST(Capcodes, CommitRepairsIllegalAddresses) {
    struct Case {
        int code;
        const char* entered;
        const char* shown;
        long long stored;
        bool message;
    };
    // Commit repairs to the nearest legal address: 2045060 lies in the gap 2045056..2045063 and
    // becomes 2045055, and an empty text counts as 0 and becomes 8. The shown text is padded to
    // seven digits, the stored word is the address times 8 (8 is stored as 64), and the message
    // numbers codes from 1.
    const Case cases[] = {
        {0, "", "0000008", 8, true},
        {0, "0", "0000008", 8, true},
        {0, "2007664", "2007663", 2007663, true},
        {2, "2007664", "2007663", 2007663, true},
        {5, "2045060", "2045055", 2045055, true},
        {1, "2097152", "2097151", 2097151, true},
        {3, "2007672", "2007672", 2007672, false},
        {4, "0000123", "0000123", 123, false},
        {0, "55", "0000055", 55, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.entered);
        CodeplugImage image;
        image.setCodeOff(c.code, true);
        CapcodeEdits edits;
        edits.enabled[std::size_t(c.code)] = true;
        edits.texts[std::size_t(c.code)] = c.entered;
        const CapcodeOutcome r = commitCapcode(c.code, edits, image);
        EXPECT_EQ(r.text, c.shown);
        EXPECT_EQ(edits.texts[std::size_t(c.code)], c.shown);
        EXPECT_EQ(image.capcodeWord(c.code), u32(c.stored * 8));
        // Committing also switches the code on: the setCodeOff(true) made before the commit is
        // cleared.
        EXPECT_FALSE(image.codeOff(c.code));
        EXPECT_FALSE(r.stopsCommand);
        if (c.message)
            EXPECT_EQ(texts(r.boxes),
                      std::vector<std::string>{"Address " + std::to_string(c.code + 1) +
                                               " is an illegal POCSAG address! The nearest "
                                               "default will be used."});
        else
            EXPECT_TRUE(r.boxes.empty());
    }
}

TEST(Capcodes, DuplicateLeavesTheImageAndStopsTheCommand) {
    Fixture f;
    f.edits.texts[1] = "0001000"; // B = A
    // Kept to prove that a refused commit writes nothing into the image.
    const CodeplugImage before = f.image;
    const CapcodeOutcome r = commitCapcode(1, f.edits, f.image);
    EXPECT_TRUE(r.duplicate);
    EXPECT_TRUE(r.stopsCommand);
    EXPECT_TRUE(r.focusBack);
    EXPECT_EQ(f.image, before);
    EXPECT_EQ(r.text, "1000"); // written back without leading zeros, not padded
    EXPECT_EQ(texts(r.boxes), std::vector<std::string>{"ERROR: Duplicate codes exists."});

    // A disabled code does not count.
    f.edits.texts[1] = "0001000";
    f.edits.enabled[0] = false;
    EXPECT_FALSE(commitCapcode(1, f.edits, f.image).duplicate);
    // With A off there is no clash, so the commit stores B's 1000 even though A's image still
    // holds that address.
    EXPECT_EQ(f.image.capcodeAddress(1), 1000u);
}

TEST(Capcodes, RepairedAddressIsCheckedForDuplicatesToo) {
    Fixture f;
    f.edits.texts[0] = "0000008";
    f.image.setCapcodeAddress(0, 8);
    f.edits.texts[1] = "3"; // becomes 8, which code A already has
    const CodeplugImage before = f.image;
    const CapcodeOutcome r = commitCapcode(1, f.edits, f.image);
    EXPECT_TRUE(r.duplicate);
    EXPECT_EQ(f.image, before);
    // The repair note and the duplicate error come as two boxes, the repair first.
    EXPECT_EQ(texts(r.boxes),
              (std::vector<std::string>{
                  "Address 2 is an illegal POCSAG address! The nearest default will be used.",
                  "ERROR: Duplicate codes exists."}));
}

TEST(Capcodes, EmptyOrErasedBytesShowTheDefaultAddress) {
    // Both an all-clear and an all-set 24-bit word count as erased: displayCapcode shows the
    // default 8 + k and also writes its word (8 + k) * 8 back into the image.
    for (u32 erased : {0x000000u, 0xFFFFFFu}) {
        CodeplugImage image;
        for (int k = 0; k < kCodeCount; ++k) {
            image.setCapcodeWord(k, erased);
            EXPECT_EQ(displayCapcode(image, k), addressText(8 + k));
            EXPECT_EQ(image.capcodeWord(k), u32((8 + k) * 8));
        }
        // Bytes 24..26 read 0x000050, which is 80 = (8 + 2) * 8, the default word written for
        // index 2, high byte first.
        EXPECT_EQ(image.byte(24), 0x00);
        EXPECT_EQ(image.byte(25), 0x00);
        EXPECT_EQ(image.byte(26), 0x50);
    }
    CodeplugImage image;
    image.setCapcodeAddress(3, 1234567);
    EXPECT_EQ(displayCapcode(image, 3), "1234567");
    image.setCapcodeWord(3, 0x000007); // address 0 with the low bits set: shown as it is
    EXPECT_EQ(displayCapcode(image, 3), "0000000");
}

TEST(Capcodes, AdvanceReplacesIllegalValuesWithOneCollectedMessage) {
    struct Case {
        const char* name;
        std::array<long long, kCodeCount> start;
        std::array<int, kCodeCount> steps;
        bool decrement;
        std::array<long long, kCodeCount> expected;
        std::string message; // empty: no box
    };
    // Advancing repairs upward to the next legal address, unlike commit: A 2007663 + 1 = 2007664
    // becomes 2007672 and C 2045050 + 8 = 2045058 becomes 2045064; decrementing repairs downward,
    // so B 2007675 - 8 = 2007667 becomes 2007663. A step of 0 leaves a code as it is, and E
    // 2097150 + 1 = 2097151 needs no note.
    const Case cases[] = {
        {"increment",
         {100, 200, 300, 400, 500, 600},
         {1, 2, 3, 4, 5, 8},
         false,
         {101, 202, 303, 404, 505, 608},
         ""},
        {"past 2007663",
         {2007663, 200, 2045050, 400, 2097150, 600},
         {1, 0, 8, 0, 1, 0},
         false,
         {2007672, 200, 2045064, 400, 2097151, 600},
         line(1, 2007664, 2007672) + line(3, 2045058, 2045064)},
        {"decrement",
         {9, 2007675, 2045066, 400, 500, 600},
         {1, 8, 8, 0, 0, 1},
         true,
         {8, 2007663, 2045055, 400, 500, 599},
         line(2, 2007667, 2007663) + line(3, 2045058, 2045055)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (int k = 0; k < kCodeCount; ++k) {
            f.edits.texts[std::size_t(k)] = addressText(c.start[std::size_t(k)]);
            f.image.setCapcodeAddress(k, u32(c.start[std::size_t(k)]));
        }
        const AdvanceOutcome r = advanceCapcodes(f.edits, c.steps, c.decrement, f.image);
        EXPECT_TRUE(r.applied);
        for (int k = 0; k < kCodeCount; ++k) {
            EXPECT_EQ(f.edits.texts[std::size_t(k)], addressText(c.expected[std::size_t(k)])) << k;
            EXPECT_EQ(f.image.capcodeAddress(k), u32(c.expected[std::size_t(k)])) << k;
        }
        if (c.message.empty())
            EXPECT_TRUE(r.boxes.empty());
        else
            EXPECT_EQ(texts(r.boxes), std::vector<std::string>{c.message});
    }
}

TEST(Capcodes, AdvanceSkipsDisabledCodesAndClearsNoOtherBits) {
    Fixture f;
    // Code 2 is disabled in both the edits and the image; the advance leaves its 1002 and its off
    // bit, while code 3 moves 1003 + 1 = 1004.
    f.edits.enabled[2] = false;
    f.image.setCodeOff(2, true);
    const AdvanceOutcome r = advanceCapcodes(f.edits, {1, 1, 1, 1, 1, 1}, false, f.image);
    EXPECT_TRUE(r.applied);
    EXPECT_EQ(f.edits.texts[2], "0001002");
    EXPECT_EQ(f.image.capcodeAddress(2), 1002u);
    EXPECT_TRUE(f.image.codeOff(2));
    EXPECT_EQ(f.image.capcodeAddress(3), 1004u);
}

TEST(Capcodes, DuplicateAfterAdvanceKeepsEveryAddress) {
    Fixture f;
    // A 1000 + 2 meets B 1001 + 1.
    const CodeplugImage before = f.image;
    const CapcodeEdits editsBefore = f.edits;
    // A refused advance leaves both the image and every text as they were.
    const AdvanceOutcome r = advanceCapcodes(f.edits, {2, 1, 0, 0, 0, 0}, false, f.image);
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(f.image, before);
    EXPECT_EQ(f.edits.texts, editsBefore.texts);
    EXPECT_EQ(texts(r.boxes), std::vector<std::string>{"ERROR: Duplicate codes exists. It will be "
                                                       "reset to correct value."});

    // The collected message still comes first when a skip caused the clash.
    Fixture g;
    // Only the texts change; the image still holds 1000 and 1001, so the clash of A's repaired
    // 2007672 with B's text shows that the texts are what is advanced and compared.
    g.edits.texts[0] = addressText(2007663);
    g.edits.texts[1] = addressText(2007672);
    const AdvanceOutcome r2 = advanceCapcodes(g.edits, {1, 0, 0, 0, 0, 0}, false, g.image);
    EXPECT_FALSE(r2.applied);
    EXPECT_EQ(texts(r2.boxes),
              (std::vector<std::string>{line(1, 2007664, 2007672),
                                        "ERROR: Duplicate codes exists. It will be reset to "
                                        "correct value."}));
}

TEST(Capcodes, SeriesOfTwelveFromBelowTheReservedWindowGivesTwelveAddresses) {
    // Each pager of the series is programmed with the addresses the one before left behind.
    Fixture f;
    // Only code A is enabled, so the other codes neither move nor clash with it.
    for (int k = 1; k < kCodeCount; ++k)
        f.edits.enabled[std::size_t(k)] = false;
    f.edits.texts[0] = addressText(2007660);
    f.image.setCapcodeAddress(0, 2007660);
    std::vector<u32> programmed;
    for (int pager = 0; pager < 12; ++pager) {
        programmed.push_back(f.image.capcodeAddress(0));
        const AdvanceOutcome r = advanceCapcodes(f.edits, {1, 0, 0, 0, 0, 0}, false, f.image);
        ASSERT_TRUE(r.applied) << pager;
    }
    // The eight addresses 2007664..2007671 are skipped, so twelve pagers from 2007660 end at
    // 2007679 rather than 2007671.
    const std::vector<u32> expected = {2007660, 2007661, 2007662, 2007663, 2007672, 2007673,
                                       2007674, 2007675, 2007676, 2007677, 2007678, 2007679};
    EXPECT_EQ(programmed, expected);
}

TEST(Capcodes, SeriesEndsAtEitherEndOfTheRange) {
    struct Case {
        long long start;
        int step;
        bool decrement;
        long long moved;
    };
    // Each case moves code B past an end: 2097151 + 1 = 2097152 and 2097150 + 8 = 2097158 above
    // the top, 8 - 1 = 7 and 12 - 8 = 4 below the bottom. The move is not repaired but refused as
    // endOfRange, nothing changes, and the message carries the value the move reached.
    for (const Case c : {Case{2097151, 1, false, 2097152}, Case{2097150, 8, false, 2097158},
                         Case{8, 1, true, 7}, Case{12, 8, true, 4}}) {
        SCOPED_TRACE(c.start);
        Fixture f;
        f.edits.texts[1] = addressText(c.start);
        f.image.setCapcodeAddress(1, u32(c.start));
        const CodeplugImage before = f.image;
        const CapcodeEdits editsBefore = f.edits;
        const AdvanceOutcome r =
            advanceCapcodes(f.edits, {0, c.step, 0, 0, 0, 0}, c.decrement, f.image);
        EXPECT_FALSE(r.applied);
        EXPECT_TRUE(r.endOfRange);
        EXPECT_EQ(f.image, before);
        EXPECT_EQ(f.edits.texts, editsBefore.texts);
        EXPECT_EQ(texts(r.boxes),
                  std::vector<std::string>{seriesEndMessage(1, c.moved, c.decrement)});
    }
}
