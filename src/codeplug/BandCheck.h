#pragma once
// The band check: a codeplug made for one frequency band must not be loaded for, read from or
// programmed into a pager of another band.
//
// Band byte (image byte 492): group (BandClass) = bits 2..1, SubBand = bits 5..3. The consistent
// pairs and the range each names:
//   group 0 (900 MHz): sub-band 0 929.0000..932.0000
//   group 1 (VHF):     1 143.0000..152.9875, 2 153.0000..162.9875, 3 163.0000..174.0000,
//                      6 and 7 137.0000..142.9875
//   group 2 (UHF):     4 450.0000..459.9875, 5 460.0000..470.0000
// Group 3 is never consistent.
//
// The verdict functions are pure; the bandCheck* functions record the last found band where the
// mode does, and show the verdict's box.

#include "codeplug/CodeplugImage.h"
#include "codeplug/PagerData.h"
#include "codeplug/Prompter.h"

#include <optional>
#include <string>

namespace tarnholm {

struct BandPair {
    int group = 0;
    int subBand = 0;
    bool operator==(const BandPair&) const = default;
};

BandPair bandOf(u8 bandByte);
bool bandConsistent(BandPair band);
// The sub-band's range as "929.0000~932.0000"; empty for a sub-band outside 0..7.
std::string bandRangeText(int subBand);

struct BandVerdict {
    bool pass = true;
    std::optional<MessageBox> box; // shown before the check fails; a few failures show none
};

// A codeplug file's band byte.
BandVerdict fileModeVerdict(u8 bandByte);
// The band byte read from the pager; nullopt when that read failed.
BandVerdict readModeVerdict(std::optional<u8> pagerBandByte);
// The pager's band byte (nullopt: the read failed) against the editor band.
BandVerdict programModeVerdict(std::optional<u8> pagerBandByte, BandPair editorBand);

// File mode, called by the reader: records the last found band, shows the box.
bool bandCheckFile(u8 bandByte, PagerData& state, Prompter& prompter);
// Read mode: records the last found band when the byte was read, shows the box.
bool bandCheckRead(std::optional<u8> pagerBandByte, PagerData& state, Prompter& prompter);
// Program mode: compares with state's editor band, shows the box; records nothing.
bool bandCheckProgram(std::optional<u8> pagerBandByte, const PagerData& state, Prompter& prompter);

// The editor band from a band byte (start-up from the default codeplug).
void setEditorBand(PagerData& state, u8 bandByte);

} // namespace tarnholm
