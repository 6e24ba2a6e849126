#pragma once
// The receive frequency as the pager stores it: two PLL divider words (SynthR, SynthN) and the
// synthesizer configuration in bytes 10, 11 and 492. Decode turns the words into a frequency,
// encode searches the divider pair closest to a requested frequency.
//
// Three settings do not round-trip, by construction of the pager tool's two formulas: the 900 MHz
// class with PLL type 0, and the VHF and UHF classes with PLL type 1. Decode scales R by 8 (or 4)
// where encode's divisor w and multiplier G imply the other factor, so a frequency encoded there
// decodes to another one. No PLL preset produces these combinations; both formulas are kept as the
// pagers and their files expect them.

#include "CodeplugImage.h"

#include <string>

namespace tarnholm {

enum BandClassId { Band900 = 0, BandVhf = 1, BandUhf = 2 };

// Decoded synthesizer configuration. IfHz keeps its previous value when byte 10 is 160 or more.
struct SynthParams {
    long long ifHz = 17900000;
    long long refHz = 12800000;
    int stepHz = 5000;
    int multiplier[3] = {1, 1, 1}; // per band class
    int pllType = 0;
    bool highSide = false;
};

// Names of the four PLL IC choices, item order of rgpPLLICOption.
extern const char* const kPllTypeNames[4];

// Decodes bytes 10, 11 and 492 into params (the IF only when byte 10 is below 160).
void decodeSynthConfig(const CodeplugImage& image, int bandClass, SynthParams& params);

// The frequency in Hz the words give, rounded down to the 2500 Hz raster after adding 500 Hz.
// High-side when subBand is 6.
long long decodeFrequency(const CodeplugImage& image, const SynthParams& params, int bandClass,
                          int subBand);

// "%3.4f" of the frequency in MHz.
std::string frequencyText(long long hz);

// Sub-band of a frequency inside its class (VHF: 1, 2, 3, 7; UHF: 4, 5), 0 when none applies.
int detectSubBand(long long hz, int bandClass);

// SynthExact as the refresh computes it: R24 == (Ref x m / Step) x 64 + 17.
bool synthExactRule(const CodeplugImage& image, const SynthParams& params, int bandClass);

struct EncodeResult {
    bool ok = false;
    u32 synthR = 0;
    u32 synthN = 0;
    bool exact = false;
    bool above = false;
    int r = 0; // chosen reference divider
    int n = 0; // chosen main divider
};

// Searches the divider pair for hz (which must be a multiple of 2500) for the given PLL type and
// band class, within +-500 Hz of the request.
EncodeResult encodeFrequency(long long hz, int pllType, int bandClass, bool highSide,
                             long long refHz, long long ifHz);

// Stores the words and replaces bits 1-0 of byte 11 by (SynthExact, SynthAbove).
void storeEncoding(CodeplugImage& image, const EncodeResult& result);

// Bytes 10 and 11 of a PLL IC choice (0..3) for the band class.
void applyPllPreset(CodeplugImage& image, int choice, int bandClass, int subBand);

// Repairs bytes 10 and 11 after a read or a load and at the start of every refresh of the first
// page, then decodes the configuration. Returns the PLL type, the item rgpPLLICOption shows.
int normalizeSynth(CodeplugImage& image, int bandClass, int subBand, SynthParams& params);

// Before programming: re-encodes the image's frequency for the connected pager's PLL type and
// takes over the pager's bytes 10, 11 and 492. Leaves the image alone when no pair is found.
bool reencodeForPager(CodeplugImage& image, const PagerConfigCopy& pager, int bandClass,
                      int subBand, const SynthParams& imageParams);

} // namespace tarnholm
