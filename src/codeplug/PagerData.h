#pragma once
// What the programmer knows about the codeplug in hand and the pager it came from or goes to,
// next to the image itself: the editor band, the synthesizer configuration as last decoded, the
// versions that pager exchanges and file loads set, whether a codeplug has been accepted, and the
// auto increment settings of a series. The file flow and the pager sequences work on this; the
// window's own state (focus codes, page filling) lives with the editor.

#include "codeplug/Synth.h"

#include <array>
#include <string>

namespace tarnholm {

constexpr const char* kOwnStamp = "010209";
constexpr int kOwnStampValue = 10209;

struct PagerData {
    // Editor band (BandClass / SubBand the editor works with) and the band found by the latest
    // file-mode or read-mode band check.
    int bandClass = 0;
    int subBand = 0;
    int lastFoundBandClass = 0;
    int lastFoundSubBand = 0;

    // Synthesizer configuration as decoded by the last normalize, and the rgpPLLICOption item.
    SynthParams synth;
    int pllItem = 1;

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
    // The stamp of the codeplug in hand: the six characters shown after "R" in
    // lblCodeplug_Version.
    std::string codeplugVersionLabel = kOwnStamp;
    // Set when the 10..600 out-of-range timer rule ran since the last read or program.
    bool oorTimerRuleRan = false;
    // The program's copy of NewScale (LED tick scale), taken from the image after a start-up,
    // load or read.
    bool newScale = false;

    // A codeplug has been accepted (load or read): saving and programming are allowed.
    bool saveEnabled = false;
    bool programEnabled = false;

    // Auto increment/decrement of the capcodes after programming (not in the image).
    bool autoIncDec = false;
    int incDecItem = 0; // 0 increment, 1 decrement
    std::array<int, 6> incDecSteps{};
};

} // namespace tarnholm
