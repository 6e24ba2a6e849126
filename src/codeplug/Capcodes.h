#pragma once
// POCSAG addresses of codes A..F (index 0..5, numbered 1..6 in messages): which addresses the
// pager accepts, their default values, the commit rule of an address edit, the duplicate test and
// the automatic increment/decrement for programming a series of pagers.
//
// The rules work on what the address edits hold (text and whether the code's check box is ticked),
// because the duplicate test compares edits, not image bytes: a code whose commit failed keeps its
// old word in the image while its edit shows the new value.

#include "CodeplugImage.h"
#include "RuleOutcome.h"

#include <array>
#include <string>

namespace tarnholm {

constexpr long long kMaxAddress = 2097151;

// Legal: 8..2007663, 2007672..2045055, 2045064..2097151.
bool isLegalAddress(long long address);
// The replacement the commit rule uses for an illegal address (0..7 -> 8, the two reserved
// windows -> the address just below them, anything else -> 2097151).
long long nearestLegalAddress(long long address);
// Default address of a code: A 8, B 9 ... F 13.
long long defaultAddress(int code);
// Seven digits, padded on the left with "0".
std::string addressText(long long address);

// The text an address edit shows for the image. Capcode bytes 00 00 00 or FF FF FF stand for "no
// address": the code's default address is shown and its word written into the image.
std::string displayCapcode(CodeplugImage& image, int code);

// What the six address edits hold.
struct CapcodeEdits {
    std::array<std::string, kCodeCount> texts;
    std::array<bool, kCodeCount> enabled{}; // check box ticked
};

// Whether code's value (non-zero) equals that of another enabled code. Disabled codes count as 0.
bool isDuplicate(const CapcodeEdits& edits, int code);

// The commit rule for code: parses the edit text, repairs an illegal address with its message,
// refuses a duplicate ("ERROR: Duplicate codes exists.", image unchanged, stops a pending command)
// and otherwise pads the text to seven digits, stores address x 8 and clears the code's disable
// bit. edits.texts[code] is updated with the text the edit shows afterwards.
struct CapcodeOutcome : RuleOutcome {
    bool duplicate = false;
    bool rejected = false; // duplicate or not a number: nothing was stored
};
CapcodeOutcome commitCapcode(int code, CapcodeEdits& edits, CodeplugImage& image);

// Illegal-address message of the commit rule (code 0..5).
std::string illegalAddressMessage(int code);
extern const char* const kDuplicateMessage;
extern const char* const kAdvanceDuplicateMessage;

// The auto increment/decrement after a successful programming: every enabled code is moved by its
// step; a value that lands in a reserved window goes on to the next legal address in the
// direction of travel (one collected message names each), so that no two pagers of a series get
// one address. A value past either end of the range ends the series: nothing is taken and the
// message says so. When two new values are equal all are discarded. Otherwise the new values are
// committed through commitCapcode, A to F.
struct AdvanceOutcome {
    std::vector<MessageBox> boxes;
    bool applied = false;    // false when nothing was taken (duplicate or end of range)
    bool endOfRange = false; // a code would have left the address range: the series is over
    std::array<long long, kCodeCount> values{};
};
AdvanceOutcome advanceCapcodes(CapcodeEdits& edits, const std::array<int, kCodeCount>& steps,
                               bool decrement, CodeplugImage& image);
// The message that ends a series (code 0..5, the value the step would have given).
std::string seriesEndMessage(int code, long long moved, bool decrement);

// The address edits as the image has them: the series starts from what was just programmed.
CapcodeEdits capcodeEditsOf(CodeplugImage& image);

} // namespace tarnholm
