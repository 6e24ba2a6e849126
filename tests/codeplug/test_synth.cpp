#include "codeplug/DefaultCodeplug.h"
#include "codeplug/Synth.h"

#include <gtest/gtest.h>

using namespace tarnholm;

namespace {

// An image configured for a PLL type, with the IF and Ref the test wants.
CodeplugImage imageFor(int pllType, int bandClass, int subBand) {
    CodeplugImage image;
    image.setByte(492, static_cast<u8>((subBand << 3) | (bandClass << 1)));
    u8 b11 = 0;
    if (pllType & 1)
        b11 |= 0x10;
    if (pllType & 2)
        b11 |= 0x04;
    image.setByte(11, b11);
    return image;
}

struct Band {
    int bandClass;
    int subBand;
    long long low, high; // Hz
};

const Band kBands[] = {
    {0, 0, 929000000, 932000000}, {1, 1, 143000000, 152987500}, {1, 3, 163000000, 174000000},
    {1, 6, 137000000, 142987500}, {1, 7, 137000000, 142987500}, {2, 4, 450000000, 459987500},
    {2, 5, 460000000, 470000000},
};

} // namespace

TEST(Synth, WorkedExample900MhzType1) {
    const EncodeResult r = encodeFrequency(930512500, 1, Band900, false, 20950000, 21400000);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.n, 72729);
    EXPECT_EQ(r.r, 1676);
    EXPECT_EQ(r.synthN, 0x8E0C80u);
    EXPECT_EQ(r.synthR, 0x068C11u);
    EXPECT_TRUE(r.exact);
    EXPECT_FALSE(r.above);

    CodeplugImage image = imageFor(1, Band900, 0);
    storeEncoding(image, r);
    SynthParams p;
    p.refHz = 20950000;
    p.ifHz = 21400000;
    EXPECT_EQ(frequencyText(decodeFrequency(image, p, Band900, 0)), "930.5125");
    EXPECT_EQ(image.byte(11) & 0x03, 0x02);
}

TEST(Synth, DefaultCodeplugDecodesTo930_5125) {
    CodeplugImage image = defaultCodeplug();
    SynthParams p;
    EXPECT_EQ(normalizeSynth(image, Band900, 0, p), 1);
    EXPECT_EQ(image.byte(10), 0x9B); // already normal
    EXPECT_EQ(image.byte(11), 0x12);
    EXPECT_EQ(p.ifHz, 45000000);
    EXPECT_EQ(frequencyText(decodeFrequency(image, p, Band900, 0)), "930.5125");
    EXPECT_TRUE(synthExactRule(image, p, Band900));
}

TEST(Synth, NotOnTheRasterFails) {
    for (const Band& band : kBands)
        for (int type = 0; type < 4; ++type)
            for (long long offset : {1000LL, 1250LL, 2499LL}) {
                const long long hz = band.low + 500000 + offset;
                EXPECT_FALSE(
                    encodeFrequency(hz, type, band.bandClass, band.subBand == 6, 12800000, 21400000)
                        .ok)
                    << hz << " type " << type;
            }
}

TEST(Synth, NoPairWithinTheWindowFails) {
    // A 40 kHz reference leaves the 900 MHz type 1 search two dividers (3 and 4), whose comparison
    // frequencies of 13333.3 and 10000 Hz miss 930.5125 MHz by 5833 and 2500 Hz.
    EXPECT_FALSE(encodeFrequency(930512500, 1, Band900, false, 40000, 21400000).ok);
    // And a reference so small that the divider range is empty.
    EXPECT_FALSE(encodeFrequency(930512500, 1, Band900, false, 1000, 21400000).ok);
}

// Round trip on every band class and PLL type whose decode and encode agree, over each band range
// on the channel raster the decode uses.
TEST(Synth, RoundTripAcrossBandsAndTypes) {
    const long long ifs[] = {21400000, 45000000, 17900000, 14575000};
    const long long refs[] = {12800000, 20950000, 16800000, 12000000};
    int checked = 0;
    int encoded[3][4] = {};
    for (const Band& band : kBands) {
        for (int type = 0; type < 4; ++type) {
            const bool disagree = (band.bandClass == Band900 && type == 0) ||
                                  (band.bandClass != Band900 && type == 1);
            if (disagree) {
                // Encode still works there; only the decode of its words differs.
                EXPECT_TRUE(encodeFrequency(band.low + 512500, type, band.bandClass,
                                            band.subBand == 6, 12800000, 21400000)
                                .ok);
                continue;
            }
            for (long long ifHz : ifs) {
                for (long long ref : refs) {
                    for (long long hz = band.low; hz <= band.high; hz += 337500) {
                        // Type 3 in the 900 MHz class steps 6250 Hz from the IF.
                        if (type == 3 && band.bandClass == Band900 && (hz - ifHz) % 6250 != 0)
                            continue;
                        const bool high = band.subBand == 6;
                        const EncodeResult r =
                            encodeFrequency(hz, type, band.bandClass, high, ref, ifHz);
                        if (!r.ok)
                            continue;
                        ++encoded[band.bandClass][type];
                        CodeplugImage image = imageFor(type, band.bandClass, band.subBand);
                        storeEncoding(image, r);
                        SynthParams p;
                        p.ifHz = ifHz;
                        p.refHz = ref;
                        ASSERT_EQ(decodeFrequency(image, p, band.bandClass, band.subBand), hz)
                            << "class " << band.bandClass << " type " << type << " if " << ifHz
                            << " ref " << ref;
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
    for (int cls = 0; cls < 3; ++cls)
        for (int type = 0; type < 4; ++type) {
            const bool disagree = (cls == Band900 && type == 0) || (cls != Band900 && type == 1);
            if (!disagree) {
                EXPECT_GT(encoded[cls][type], 10) << "class " << cls << " type " << type;
            }
        }
}

TEST(Synth, EverySupportedCombinationEncodesItsResetFrequency) {
    // The presets' own configurations must reach the reset frequency of each sub-band.
    struct Case {
        int bandClass, subBand, choice;
        long long hz;
    };
    const Case cases[] = {
        {0, 0, 1, 930512500}, {0, 0, 2, 930512500}, {1, 1, 0, 148512500}, {1, 6, 0, 140512500},
        {1, 2, 2, 158512500}, {1, 3, 3, 168512500}, {2, 4, 0, 455512500}, {2, 5, 3, 465512500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bandClass << "/" << c.subBand << "/" << c.choice);
        CodeplugImage image = imageFor(0, c.bandClass, c.subBand);
        applyPllPreset(image, c.choice, c.bandClass, c.subBand);
        SynthParams p;
        decodeSynthConfig(image, c.bandClass, p);
        const EncodeResult r =
            encodeFrequency(c.hz, p.pllType, c.bandClass, c.subBand == 6, p.refHz, p.ifHz);
        ASSERT_TRUE(r.ok);
        storeEncoding(image, r);
        EXPECT_EQ(decodeFrequency(image, p, c.bandClass, c.subBand), c.hz);
    }
}

TEST(Synth, Type3UsesFixedWordFormat) {
    const EncodeResult vhf = encodeFrequency(148512500, 3, BandVhf, false, 12800000, 21400000);
    ASSERT_TRUE(vhf.ok);
    EXPECT_EQ(vhf.synthR, 2u * 8380 + 65537);
    EXPECT_EQ(vhf.synthN, 2u * ((148512500 - 21400000) / 2500));
    const EncodeResult n900 = encodeFrequency(930512500, 3, Band900, false, 12800000, 45000000);
    ASSERT_TRUE(n900.ok);
    EXPECT_EQ(n900.synthR, 2u * 2048 + 65537);
    EXPECT_EQ(n900.synthN, 2u * ((930512500 - 45000000) / 6250));
}

TEST(Synth, PresetsAndNormalize) {
    struct Case {
        int bandClass, subBand;
        u8 b10, b11;
        u8 want10, want11;
        int type;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 155, 18, 1},         // all zero, 900 MHz
        {1, 1, 0, 0, 57, 66, 0},          // all zero, VHF
        {1, 6, 0x11, 0x00, 57, 98, 0},    // type 0, VHF sub-band 6
        {2, 4, 0x11, 0x00, 59, 66, 0},    // type 0, UHF
        {0, 0, 0x11, 0x04, 157, 0x04, 2}, // type 2, 900
        {1, 1, 0x11, 0x04, 40, 0x04, 2},  // type 2, VHF
        {1, 6, 0x11, 0x04, 40, 0x24, 2},  // type 2, VHF sub-band 6
        {0, 0, 0x11, 0x14, 137, 22, 3},   // type 3, 900
        {1, 6, 0x11, 0x14, 32, 118, 3},   // type 3, VHF sub-band 6
        {0, 0, 0x11, 0x10, 155, 18, 1},   // type 1, 900
        {0, 0, 0x11, 0xC0, 0x11, 0xC0, 0} // type 0 in 900 keeps its bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bandClass << "/" << c.subBand << " " << int(c.b11));
        CodeplugImage image = imageFor(0, c.bandClass, c.subBand);
        image.setByte(10, c.b10);
        image.setByte(11, c.b11);
        SynthParams p;
        EXPECT_EQ(normalizeSynth(image, c.bandClass, c.subBand, p), c.type);
        EXPECT_EQ(image.byte(10), c.want10);
        EXPECT_EQ(image.byte(11), c.want11);
    }
    // Type 3 in VHF and UHF also sets the 2500 Hz fine step.
    CodeplugImage uhf = imageFor(3, BandUhf, 5);
    SynthParams p;
    normalizeSynth(uhf, BandUhf, 5, p);
    EXPECT_TRUE(uhf.fineStep());
    EXPECT_EQ(p.stepHz, 2500);
}

TEST(Synth, IfKeepsPreviousValueWhenByte10IsHigh) {
    CodeplugImage image = imageFor(1, Band900, 0);
    SynthParams p;
    image.setByte(10, 0x20); // IfSelect 1: 21.4 MHz
    decodeSynthConfig(image, Band900, p);
    EXPECT_EQ(p.ifHz, 21400000);
    image.setByte(10, 0xA0); // 160: not evaluated
    decodeSynthConfig(image, Band900, p);
    EXPECT_EQ(p.ifHz, 21400000);
}

TEST(Synth, SubBandDetection) {
    EXPECT_EQ(detectSubBand(140000000, BandVhf), 7);
    EXPECT_EQ(detectSubBand(148512500, BandVhf), 1);
    EXPECT_EQ(detectSubBand(153000000, BandVhf), 2);
    EXPECT_EQ(detectSubBand(174000000, BandVhf), 3);
    EXPECT_EQ(detectSubBand(174002500, BandVhf), 0);
    EXPECT_EQ(detectSubBand(459987500, BandUhf), 4);
    EXPECT_EQ(detectSubBand(470000000, BandUhf), 5);
    EXPECT_EQ(detectSubBand(930512500, Band900), 0);
}

TEST(Synth, ReencodeForPagerTakesThePagersConfiguration) {
    CodeplugImage image = defaultCodeplug(); // type 1, 930.5125
    SynthParams p;
    normalizeSynth(image, Band900, 0, p);
    // The connected pager has a type 2 synthesizer.
    const PagerConfigCopy pager{157, 0x04, 0x00};
    ASSERT_TRUE(reencodeForPager(image, pager, Band900, 0, p));
    EXPECT_EQ(image.byte(10), 157);
    EXPECT_EQ(image.byte(11), 0x04);
    SynthParams after;
    decodeSynthConfig(image, Band900, after);
    after.ifHz = p.ifHz;
    EXPECT_EQ(decodeFrequency(image, after, Band900, 0), 930512500);

    // A pager whose configuration cannot reach the frequency leaves the image unchanged.
    // Type 0 words that decode to about 3 GHz: a type 1 pager's main divider word cannot hold it.
    CodeplugImage broken = defaultCodeplug();
    broken.setByte(11, 0x00);
    broken.setSynthR(17900 * 16 + 1);
    broken.setSynthN(0xFFFFFE);
    const CodeplugImage before = broken;
    EXPECT_FALSE(reencodeForPager(broken, {155, 0x12, 0x00}, Band900, 0, p));
    EXPECT_EQ(broken, before);
}
