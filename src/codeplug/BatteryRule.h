#pragma once
// Battery thresholds: twelve edits (image bytes 431..442), the last four also kept as alternative
// voltages in 488..491.

#include "CodeplugImage.h"
#include "RuleOutcome.h"

#include <array>
#include <string>

namespace tarnholm {

constexpr int kBatteryCount = 12;
// Index 8..11 (charger off, recharge, low-battery recovery, low-battery warning) have an
// alternative voltage byte at 488 + (index - 8).
constexpr int kFirstAltBattery = 8;

// The text an edit shows for battery index 0..11: the alternative voltage when it is set, else the
// threshold code.
std::string batteryDisplayText(const CodeplugImage& image, int index);

// Runs the battery rule on an entry and stores the result. Reset value "1.25".
RuleOutcome applyBatteryRule(const std::string& text, int index, CodeplugImage& image);

// The "complete image" step before a save or a programming run: decoder constants (the PLL type 2
// rows when useType2Table), then the twelve battery texts shown again from the image and the rule
// run again on the last four, which rewrites 439..442 and 488..491. Boxes go to the prompter.
// Returns the twelve texts the battery edits show afterwards.
std::array<std::string, kBatteryCount> completeImage(CodeplugImage& image, bool useType2Table,
                                                     Prompter& prompter);

} // namespace tarnholm
