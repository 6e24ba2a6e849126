#pragma once
// Everything the programmer keeps next to the codeplug image for one run: the editor band, the
// synthesizer configuration as last decoded, focus codes, the versions that pager exchanges and
// file loads set, and which commands are enabled. The window mirrors it; the sequences and the file
// flow read and write it.

#include "codeplug/Synth.h"

#include <array>
#include <string>

namespace tarnholm {

constexpr const char* kOwnStamp = "010209";
constexpr int kOwnStampValue = 10209;

struct EditorState {
    // Editor band (BandClass / SubBand the editor works with) and the band found by the latest
    // file-mode or read-mode band check.
    int bandClass = 0;
    int subBand = 0;
    int lastFoundBandClass = 0;
    int lastFoundSubBand = 0;

    // Synthesizer configuration as decoded by the last normalize, and the rgpPLLICOption item.
    SynthParams synth;
    int pllItem = 1;
    std::string lastFrequencyText;

    // Focus codes (-1 = none) and page filling flags.
    int activePage = 0;
    int currentField1 = 0;
    int currentField2 = 0;
    int currentCommand = 0;
    bool fillingPage1 = false;
    bool fillingPage2 = false;

    // Versions set by pager exchanges and loads.
    int firmwareVersion = 0;
    // The firmware version recorded with the codeplug: the one of the pager it was last read
    // from, 0 at start-up and after a file load. Programming stamps it into FirmwareStamp.
    int codeplugFirmwareVersion = 0;
    std::string firmwareVersionText;
    int patchVersion = 0;
    std::string pagerStamp = "000000";
    // PagerStamp as a number and OwnStamp, both set by a successful stamp read of the pager.
    int pagerStampValue = 0;
    int ownStamp = 0;
    // The six characters shown after "R" in lblCodeplug_Version.
    std::string codeplugVersionLabel = kOwnStamp;
    // Set when the 10..600 out-of-range timer rule ran since the last read or program.
    bool oorTimerRuleRan = false;
    // The program's copy of NewScale (LED tick scale), taken from the image after a start-up,
    // load or read.
    bool newScale = false;

    // Commands enabled after the first accepted load or read.
    bool saveEnabled = false;
    bool programEnabled = false;

    // Auto increment/decrement of the capcodes after programming (not in the image).
    bool autoIncDec = false;
    int incDecItem = 0; // 0 increment, 1 decrement
    std::array<int, 6> incDecSteps{};
};

} // namespace tarnholm
