/*
 * Converts between the pager's stored divider words and a frequency in hertz. decodeSynthConfig
 * turns bytes 10, 11 and the image's select fields into SynthParams, which decodeFrequency then
 * combines with SynthR and SynthN. encodeFrequency goes the other way: it searches reference
 * dividers and packs the chosen pair by PLL type. Bits 2 and 4 of byte 11 select that type
 * throughout. normalizeSynth and applyPllPreset rewrite bytes 10 and 11 around the type before
 * decoding, and reencodeForPager chains decode and encode to move the frequency onto another
 * pager's configuration.
 */
#include "Synth.h"

#include <cmath>
#include <cstdio>

namespace tarnholm {

const char* const kPllTypeNames[4] = {"FS8107 (Old)", "SM5170 (Old)", "FS8108/07 (New 1)",
                                      "MB15E03 (New)"};

namespace {

// Any select outside 1..4 falls back to 17.9 MHz, the same IF that SynthParams starts with.
long long ifFromSelect(int select) {
    switch (select) {
    case 1:
        return 21400000;
    case 2:
        return 21700000;
    case 3:
        return 14575000;
    case 4:
        return 45000000;
    default:
        return 17900000;
    }
}

// Only bits 7-6 of byte 11 matter: 66 (0x42) gives 20.95 MHz, 18 (0x12) gives 12.8 MHz.
long long refFromByte11(u8 b11) {
    if (b11 < 64)
        return 12800000;
    if (b11 < 128)
        return 20950000;
    if (b11 < 192)
        return 16800000;
    return 12000000;
}

// An out-of-range class is treated as UHF, so the table and multiplier indexes stay in bounds.
int clampClass(int bandClass) {
    return bandClass < 0 || bandClass > 2 ? 2 : bandClass;
}

// Comparison multiplier m' of decode.
int decodeMultiplier(int bandClass, int pllType) {
    switch (bandClass) {
    case Band900:
        return pllType == 2 ? 6 : pllType == 3 ? 1 : 4;
    case BandVhf:
        return pllType >= 2 ? 1 : 2;
    default:
        return pllType == 3 ? 1 : 4;
    }
}

struct SearchTable {
    int w, g, step;
};

// Gives divisor w, multiplier g and the raster that selects encode's comparison window, per class
// and PLL type; the type is masked to 0..3.
SearchTable searchTable(int bandClass, int pllType) {
    static const SearchTable kTable[3][4] = {
        {{4, 4, 12500}, {4, 4, 12500}, {8, 6, 12500}, {1, 1, 6250}},
        {{8, 2, 12500}, {8, 2, 12500}, {8, 1, 6250}, {1, 1, 2500}},
        {{8, 4, 12500}, {8, 4, 12500}, {8, 4, 12500}, {1, 1, 2500}},
    };
    return kTable[clampClass(bandClass)][pllType & 3];
}

// Bit 2 of byte 11 is the high bit and bit 4 the low: 0x14 gives 3, 0x12 gives 1, 0x42 gives 0.
int pllTypeOf(u8 b11) {
    return ((b11 >> 2) & 1) * 2 + ((b11 >> 4) & 1);
}

} // namespace

void decodeSynthConfig(const CodeplugImage& image, int bandClass, SynthParams& p) {
    const u8 b10 = image.byte(off::SynthConfig10);
    const u8 b11 = image.byte(off::SynthConfig11);
    if (b10 < 160)
        p.ifHz = ifFromSelect(image.ifSelect());
    static const int kSteps[4] = {5000, 6250, 7500, 12500};
    // The fine step overrides the select, and PLL types 2 and 3 override both below.
    p.stepHz = image.fineStep() ? 2500 : kSteps[image.stepSelect()];
    // Only the current class's multiplier is written; the other classes keep what params held.
    p.multiplier[clampClass(bandClass)] = image.multiplierSelect() + 1;
    p.refHz = refFromByte11(b11);
    p.highSide = image.highSideInjection();
    p.pllType = pllTypeOf(b11);
    if (p.pllType == 2)
        p.stepHz = bandClass == BandVhf ? 6250 : 12500;
    else if (p.pllType == 3)
        p.stepHz = 2500;
}

long long decodeFrequency(const CodeplugImage& image, const SynthParams& p, int bandClass,
                          int subBand) {
    const u32 n24 = image.synthN();
    const u32 r24 = image.synthR();
    const int type = image.pllType();
    double n = 0;
    double c = 0;
    // Type 3 needs no R word: its comparison frequency is fixed per class, so the VCO is N x 6250
    // (900 MHz) or N x 2500.
    if (type == 3) {
        n = n24 >> 1;
        c = bandClass == Band900 ? 6250 : 2500;
    } else {
        double rPrime;
        // Type 1 keeps N above bit 7 and R above bit 8, the others above bits 1 and 4, matching
        // encode's packing. Example for VHF type 0: R word 4097 gives 256, R' 2048, and c = 2 x
        // 12.8 MHz / 2048 = 12500 Hz.
        if (type == 1) {
            n = n24 >> 7;
            rPrime = (r24 >> 8) * 4.0;
        } else {
            n = n24 >> 1;
            rPrime = (r24 >> 4) * 8.0;
        }
        // A zero reference divider means no usable words at all; show the bare IF rather than
        // dividing by zero.
        c = rPrime > 0 ? decodeMultiplier(bandClass, type) * double(p.refHz) / rPrime : 0;
    }
    const double ifHz = double(p.ifHz);
    // In sub-band 6 the IF is taken off the VCO frequency; in every other sub-band it is added.
    const double f = subBand == 6 ? n * c - ifHz : n * c + ifHz;
    // Example: f = 152501200 gives 152501700 / 2500 = 61000.68, floored to 61000 x 2500 =
    // 152500000.
    const double rounded = std::floor((f + 500) / 2500) * 2500;
    // Results not above 0, or above 9 GHz, decode as 0.
    if (!(rounded > 0) || rounded > 9.0e9)
        return 0;
    return static_cast<long long>(rounded);
}

std::string frequencyText(long long hz) {
    char buf[32];
    // Example: 152500000 gives "152.5000".
    std::snprintf(buf, sizeof buf, "%3.4f", double(hz) / 1000000.0);
    return buf;
}

// Lower bounds are inclusive and upper bounds exclusive, except the tops of 174 and 470 MHz; the
// 900 MHz class always gives 0.
int detectSubBand(long long hz, int bandClass) {
    const double mhz = double(hz) / 1000000.0;
    if (bandClass == BandVhf) {
        if (mhz >= 143 && mhz < 153)
            return 1;
        if (mhz >= 153 && mhz < 163)
            return 2;
        if (mhz >= 163 && mhz <= 174)
            return 3;
        if (mhz >= 137 && mhz < 143)
            return 7;
    } else if (bandClass == BandUhf) {
        if (mhz >= 450 && mhz < 460)
            return 4;
        if (mhz >= 460 && mhz <= 470)
            return 5;
    }
    return 0;
}

bool synthExactRule(const CodeplugImage& image, const SynthParams& p, int bandClass) {
    // The comparison is exact, in doubles. Example: 12.8 MHz, m 1 and step 5000 give 2560 x 64 +
    // 17 = 163857.
    const double expected =
        double(p.refHz) * p.multiplier[clampClass(bandClass)] / p.stepHz * 64 + 17;
    return double(image.synthR()) == expected;
}

EncodeResult encodeFrequency(long long hz, int pllType, int bandClass, bool highSide,
                             long long refHz, long long ifHz) {
    EncodeResult result;
    // An off-raster request returns ok false with every field zero.
    if (hz % 2500 != 0)
        return result;
    const SearchTable t = searchTable(bandClass, pllType);
    int dHigh, dLow;
    switch (t.step) {
    case 12500:
        dHigh = 12500, dLow = 10000;
        break;
    case 6250:
    case 5000:
        dHigh = 6250, dLow = 5000;
        break;
    case 2500:
        dHigh = 3125, dLow = 2500;
        break;
    default:
        dHigh = 7500, dLow = 6250;
        break;
    }
    const double f = double(hz);
    const double ref = double(refHz);
    const double ifs = highSide ? double(ifHz) : -double(ifHz);
    // Reference dividers are tried while the comparison frequency ref / w / r x g stays between
    // dLow and dHigh. Example for VHF type 0 (w 8, g 2) at 12.8 MHz: 1600000 / 6250 gives rMin
    // 256, 1600000 / 5000 gives rMax 320, and r 256 gives p = 12500 Hz.
    const long long rMin = static_cast<long long>(std::floor(ref / t.w / (double(dHigh) / t.g)));
    const long long rMax = static_cast<long long>(std::ceil(ref / t.w / (double(dLow) / t.g)));
    double best = 500;
    bool chosen = false;
    for (long long r = rMin; r <= rMax; ++r) {
        if (r <= 0)
            continue;
        const double p = ref / t.w / double(r) * t.g;
        // N is q rounded half up; s is the frequency that this N gives back.
        const double q = (f + ifs) / p;
        double n = std::floor(q);
        if (q - n >= 0.5)
            n += 1;
        const double s = n * p - ifs;
        const double err = std::fabs(s - f);
        // A later r replaces the pick only when it is more than 1 Hz closer, so on near ties the
        // smaller r stays. Starting best at 500 means a match must lie within 499 Hz.
        if (s >= f - 500 && s <= f + 500 && err < best - 1) {
            best = err;
            chosen = true;
            result.r = static_cast<int>(r);
            result.n = static_cast<int>(n);
            result.above = s > f;
            result.exact = s == f;
        }
    }
    if (!chosen)
        return result;

    long long rWord, nWord;
    // The packing inverts decode's shifts: type 1 uses R x 256 + 0x11 and N x 128, the others R x
    // 16 + 1 and N x 2. The search's r and n stay in the result for every type.
    switch (pllType & 3) {
    case 1:
        rWord = result.r * 256LL + 0x11;
        nWord = result.n * 128LL;
        break;
    case 3: {
        // N = ceil((f + IFs) / 1000 x k), k = 0.16 (900 MHz) or 0.4: done in integers so that an
        // exact quotient is not pushed up by a rounding error.
        const long long num = hz + (highSide ? ifHz : -ifHz);
        const long long mul = bandClass == Band900 ? 16 : 4;
        const long long den = bandClass == Band900 ? 100000 : 10000;
        // This is a ceiling for both signs (a negative quotient becomes -floor(-x)). Example at
        // 900 MHz: num 930000000 x 16 / 100000 = 148800 exactly, giving N word 297600, which
        // decodes back to 148800 x 6250 = 930000000 Hz.
        const long long n3 = num >= 0 ? (num * mul + den - 1) / den : -((-num * mul) / den);
        const long long d = bandClass == Band900 ? 2048 : 8380;
        // For this type the R word is fixed per class, and decode ignores it.
        rWord = 2 * d + 65537;
        nWord = 2 * n3;
        break;
    }
    default:
        rWord = result.r * 16LL + 1;
        nWord = result.n * 2LL;
        break;
    }
    // A divider that does not fit its 24-bit word cannot be programmed.
    if (rWord < 0 || rWord > 0xFFFFFF || nWord < 0 || nWord > 0xFFFFFF)
        return EncodeResult{};
    result.synthR = static_cast<u32>(rWord);
    result.synthN = static_cast<u32>(nWord);
    result.ok = true;
    return result;
}

void storeEncoding(CodeplugImage& image, const EncodeResult& result) {
    image.setSynthR(result.synthR);
    image.setSynthN(result.synthN);
    image.setSynthExact(result.exact);
    image.setSynthAbove(result.above);
}

// Choices 0 and 1 write only for the classes they list. In VHF sub-band 6 the presets add bit 5 of
// byte 11 (98 against 66, 118 against 86).
void applyPllPreset(CodeplugImage& image, int choice, int bandClass, int subBand) {
    // A negative byte means the current byte is kept.
    auto set = [&](int b10, int b11) {
        if (b10 >= 0)
            image.setByte(off::SynthConfig10, static_cast<u8>(b10));
        if (b11 >= 0)
            image.setByte(off::SynthConfig11, static_cast<u8>(b11));
    };
    const bool sb6 = subBand == 6;
    switch (choice) {
    case 0:
        if (bandClass == BandVhf)
            set(57, sb6 ? 98 : 66);
        else if (bandClass == BandUhf)
            set(59, 66);
        break;
    case 1:
        if (bandClass == Band900)
            set(155, 18);
        break;
    case 2:
        if (bandClass == Band900)
            set(157, -1);
        else if (bandClass == BandVhf) {
            set(40, -1);
            if (sb6)
                image.setBit(off::SynthConfig11, 5, true);
        } else if (bandClass == BandUhf)
            set(59, -1);
        // For any class, choice 2 forces bit 2 on and bit 4 off through mask 0xEB, giving PLL type
        // 2; choice 3 below sets both bits, giving type 3.
        image.setByte(off::SynthConfig11,
                      static_cast<u8>((image.byte(off::SynthConfig11) & 0xEB) | 0x04));
        break;
    case 3:
        if (bandClass == Band900)
            set(137, 22);
        else if (bandClass == BandVhf)
            set(32, sb6 ? 118 : 86);
        else if (bandClass == BandUhf)
            set(32, 86);
        image.setByte(off::SynthConfig11, static_cast<u8>(image.byte(off::SynthConfig11) | 0x14));
        break;
    default:
        break;
    }
}

int normalizeSynth(CodeplugImage& image, int bandClass, int subBand, SynthParams& params) {
    u8 b10 = image.byte(off::SynthConfig10);
    u8 b11 = image.byte(off::SynthConfig11);
    // An all-zero configuration gets the 900 MHz or VHF default; a UHF one stays zero here.
    if (b10 == 0 && b11 == 0) {
        if (bandClass == Band900) {
            image.setByte(off::SynthConfig10, 155);
            image.setByte(off::SynthConfig11, 18);
        } else if (bandClass == BandVhf) {
            image.setByte(off::SynthConfig10, 57);
            image.setByte(off::SynthConfig11, 66);
        }
    }
    // Byte 11 is read again because the defaults above may have written it.
    b11 = image.byte(off::SynthConfig11);
    const bool bit2 = b11 & 0x04;
    const bool bit4 = b11 & 0x10;
    // For the three classes, each branch keeps the PLL type that bits 2 and 4 already hold and
    // rebuilds the rest of bytes 10 and 11 from that type's preset. The returned type therefore
    // equals the incoming one.
    if (bit2 && !bit4) {
        applyPllPreset(image, 2, bandClass, subBand);
    } else if (bit2 && bit4) {
        applyPllPreset(image, 3, bandClass, subBand);
        if (bandClass == BandVhf || bandClass == BandUhf)
            image.setBit(off::Band, 7, true);
    } else if (bit4) {
        if (bandClass == Band900) {
            image.setByte(off::SynthConfig10, 155);
            image.setByte(off::SynthConfig11, 18);
        }
        image.setByte(off::SynthConfig11,
                      static_cast<u8>((image.byte(off::SynthConfig11) & 0xEB) | 0x10));
    } else {
        if (bandClass == BandVhf)
            applyPllPreset(image, 0, bandClass, subBand);
        else if (bandClass == BandUhf)
            applyPllPreset(image, 0, bandClass, subBand);
        image.setByte(off::SynthConfig11, static_cast<u8>(image.byte(off::SynthConfig11) & 0xEB));
    }
    decodeSynthConfig(image, bandClass, params);
    return params.pllType;
}

bool reencodeForPager(CodeplugImage& image, const PagerConfigCopy& pager, int bandClass,
                      int subBand, const SynthParams& imageParams) {
    // The frequency is decoded from the image's own configuration before any pager byte is
    // written, so decode must come before the writes.
    const long long hz = decodeFrequency(image, imageParams, bandClass, subBand);
    const int pagerType = pllTypeOf(pager.config11);
    const EncodeResult r = encodeFrequency(hz, pagerType, bandClass, subBand == 6,
                                           imageParams.refHz, imageParams.ifHz);
    if (!r.ok)
        return false;
    image.setSynthR(r.synthR);
    image.setSynthN(r.synthN);
    // Byte 11 is taken whole from the pager, so unlike storeEncoding this does not store the exact
    // and above flags of r.
    image.setByte(off::SynthConfig10, pager.config10);
    image.setByte(off::SynthConfig11, pager.config11);
    image.setByte(off::Band, pager.band);
    return true;
}

} // namespace tarnholm
