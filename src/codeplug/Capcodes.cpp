/*
 * Keeps the six code addresses legal and distinct. It classifies and repairs POCSAG addresses,
 * converts between the 24-bit capcode words of the image and the seven-digit texts of the edits,
 * and commits an edit into the image. Duplicate detection works on the texts and check boxes in
 * CapcodeEdits, which commitCapcode updates before it tests. advanceCapcodes builds a series step
 * on a copy of the edits; at the end of the range or on a clash it gives up with edits and image
 * untouched, and otherwise it commits each enabled code through commitCapcode. capcodeEditsOf
 * starts a series from the image.
 */
#include "Capcodes.h"

#include "FieldRules.h"

#include <cstdio>
#include <optional>

namespace tarnholm {

const char* const kDuplicateMessage = "ERROR: Duplicate codes exists.";
const char* const kAdvanceDuplicateMessage =
    "ERROR: Duplicate codes exists. It will be reset to correct value.";

// The three ranges leave out 0..7 and the two eight-address windows 2007664..2007671 and
// 2045056..2045063; anything above 2097151 is illegal too.
bool isLegalAddress(long long a) {
    return (a >= 8 && a <= 2007663) || (a >= 2007672 && a <= 2045055) ||
           (a >= 2045064 && a <= kMaxAddress);
}

long long nearestLegalAddress(long long a) {
    if (isLegalAddress(a))
        return a;
    if (a >= 0 && a <= 7)
        return 8;
    if (a >= 2007664 && a <= 2007671)
        return 2007663;
    if (a >= 2045056 && a <= 2045063)
        return 2045055;
    // Every other illegal value becomes the top address.
    return kMaxAddress;
}

long long defaultAddress(int code) {
    // Codes 0..5 give 8..13, the lowest legal addresses.
    return 8 + code;
}

std::string addressText(long long address) {
    char buf[32];
    // Seven digits is a minimum width: 42 gives "0000042", and a longer number is printed in full.
    std::snprintf(buf, sizeof buf, "%07lld", address);
    return buf;
}

std::string displayCapcode(CodeplugImage& image, int code) {
    const u32 word = image.capcodeWord(code);
    // Shifting the word right by 3 gives the address; for example, word 0x000040 shows as
    // "0000008". An empty word gets the default written into the image as a side effect of being
    // displayed.
    if (word == 0 || word == 0xFFFFFF) {
        image.setCapcodeAddress(code, static_cast<u32>(defaultAddress(code)));
        return addressText(defaultAddress(code));
    }
    return addressText(word >> 3);
}

namespace {

long long editValue(const CapcodeEdits& edits, int code) {
    // An unticked or unparsable edit counts as 0, which isDuplicate treats as holding no address.
    if (!edits.enabled[std::size_t(code)])
        return 0;
    long long v = 0;
    if (!parseNumber(edits.texts[std::size_t(code)], v))
        return 0;
    return v;
}

std::string plainNumber(long long v) {
    return std::to_string(v);
}

} // namespace

bool isDuplicate(const CapcodeEdits& edits, int code) {
    const long long mine = editValue(edits, code);
    // A zero value is never a duplicate, so unticked codes never clash with each other.
    if (mine == 0)
        return false;
    for (int other = 0; other < kCodeCount; ++other)
        if (other != code && editValue(edits, other) == mine)
            return true;
    return false;
}

std::string illegalAddressMessage(int code) {
    return "Address " + std::to_string(code + 1) +
           " is an illegal POCSAG address! The nearest default will be used.";
}

CapcodeOutcome commitCapcode(int code, CapcodeEdits& edits, CodeplugImage& image) {
    CapcodeOutcome out;
    std::string& text = edits.texts[std::size_t(code)];
    long long value = 0;
    // An unparsable text stops here: the edit keeps what was typed and the image is not touched.
    if (!parseNumber(text, value)) {
        out.text = text;
        out.boxes.push_back(notANumberBox(text));
        out.focusBack = true;
        out.stopsCommand = true;
        out.rejected = true;
        return out;
    }
    if (!isLegalAddress(value)) {
        out.boxes.push_back(MessageBox::plain(illegalAddressMessage(code)));
        out.focusBack = true;
        // Example: 2007666 lies in the first reserved window and becomes 2007663, with the
        // illegal-address box already queued.
        value = nearestLegalAddress(value);
    }
    // When the duplicate is refused below, the edit keeps this unpadded number while the image
    // keeps the code's old word.
    text = plainNumber(value);
    // The replacement of an illegal value is tested too, not only the typed one: 0 becoming 8 while
    // another code already has 8 would give two codes one address, a codeplug in which the pager
    // cannot tell the two codes (and their alerts) apart. Refusing it keeps the image as it was.
    if (isDuplicate(edits, code)) {
        out.boxes.push_back(MessageBox::plain(kDuplicateMessage));
        out.text = text;
        out.focusBack = true;
        out.stopsCommand = true;
        out.duplicate = true;
        out.rejected = true;
        return out;
    }
    // Only an accepted value is padded and stored, and storing it clears the code's off bit.
    text = addressText(value);
    image.setCapcodeAddress(code, static_cast<u32>(value));
    image.setCodeOff(code, false);
    out.text = text;
    out.imageChanged = true;
    return out;
}

namespace {

// Where a series step lands: the next legal address in the direction of travel, past the two
// reserved windows; nothing past either end of the address range. Falling back to the nearest
// default here, as the commit rule does for a typed address, would give the next pager of the
// series the same address as this one.
std::optional<long long> seriesAddress(long long moved, bool decrement) {
    if (decrement) {
        if (moved < 8)
            return std::nullopt;
        if (moved >= 2007664 && moved <= 2007671)
            return 2007663;
        if (moved >= 2045056 && moved <= 2045063)
            return 2045055;
        return moved;
    }
    if (moved > kMaxAddress)
        return std::nullopt;
    // Example: 2007660 + 5 = 2007665 lies in the first window and moves up to 2007672; stepping
    // down onto 2007665 would give 2007663 instead.
    if (moved >= 2007664 && moved <= 2007671)
        return 2007672;
    if (moved >= 2045056 && moved <= 2045063)
        return 2045064;
    return moved;
}

} // namespace

std::string seriesEndMessage(int code, long long moved, bool decrement) {
    return "Address " + std::to_string(code + 1) + "(" + std::to_string(moved) + ") is past the " +
           (decrement ? "lowest" : "highest") +
           " POCSAG address. The series ends here: the addresses were not advanced.";
}

AdvanceOutcome advanceCapcodes(CapcodeEdits& edits, const std::array<int, kCodeCount>& steps,
                               bool decrement, CodeplugImage& image) {
    AdvanceOutcome out;
    std::string collected;
    // All new values are built in a copy, so each early return leaves edits and image as they
    // were.
    CapcodeEdits next = edits;
    for (int k = 0; k < kCodeCount; ++k) {
        long long value = 0;
        // The parse result is not checked. values records every code's current value, including
        // unticked codes, which are not moved.
        parseNumber(edits.texts[std::size_t(k)], value);
        out.values[std::size_t(k)] = value;
        if (!edits.enabled[std::size_t(k)])
            continue;
        const long long step = steps[std::size_t(k)];
        // Example: code A at 8 with step 1 gives 9 going up and 7 going down, and 7 ends the
        // series.
        const long long moved = decrement ? value - step : value + step;
        const std::optional<long long> landed = seriesAddress(moved, decrement);
        if (!landed) {
            // Window messages gathered for earlier codes are shown before the end message,
            // although none of those moves is taken.
            if (!collected.empty())
                out.boxes.push_back(MessageBox::plain(collected));
            out.boxes.push_back(MessageBox::plain(seriesEndMessage(k, moved, decrement)));
            out.endOfRange = true;
            return out;
        }
        if (*landed != moved)
            collected += "\nAddress " + std::to_string(k + 1) + "(" + std::to_string(moved) +
                         ") is an illegal POCSAG address! The next legal address(" +
                         std::to_string(*landed) + ") will be used.";
        out.values[std::size_t(k)] = *landed;
        next.texts[std::size_t(k)] = plainNumber(*landed);
    }
    if (!collected.empty())
        out.boxes.push_back(MessageBox::plain(collected));
    // Every code is checked against all the others; unticked codes count as 0 and cannot clash.
    for (int k = 0; k < kCodeCount; ++k) {
        if (isDuplicate(next, k)) {
            out.boxes.push_back(MessageBox::plain(kAdvanceDuplicateMessage));
            return out;
        }
    }
    // The moved values were found legal and distinct before commitCapcode runs on each enabled
    // code, A to F; its boxes follow the collected ones.
    edits = next;
    for (int k = 0; k < kCodeCount; ++k) {
        if (!edits.enabled[std::size_t(k)])
            continue;
        const CapcodeOutcome c = commitCapcode(k, edits, image);
        out.boxes.insert(out.boxes.end(), c.boxes.begin(), c.boxes.end());
    }
    out.applied = true;
    return out;
}

CapcodeEdits capcodeEditsOf(CodeplugImage& image) {
    CapcodeEdits edits;
    for (int k = 0; k < kCodeCount; ++k) {
        // displayCapcode writes the default word for an empty capcode, so building the edits can
        // change the image.
        edits.texts[std::size_t(k)] = displayCapcode(image, k);
        edits.enabled[std::size_t(k)] = !image.codeOff(k);
    }
    return edits;
}

} // namespace tarnholm
