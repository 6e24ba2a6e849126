#pragma once
// Conversions between the stored form of a field and what the editor shows or accepts.

#include "CodeplugImage.h"

#include <string>

namespace tarnholm {

// Cadences: bit 7 (or bit 15) is the first step; "1" = on.
std::string cadenceToText(u8 cadence);
std::string cadence16ToText(u16 cadence);
// Takes the first 8 (or 16) characters; each counts as (character - '0'), as the pager tool always
// did. Callers check the text with the cadence rule first.
u8 textToCadence(const std::string& text);
u16 textToCadence16(const std::string& text);

// Times are stored as time - 1.
inline int timeFromByte(u8 b) {
    return b + 1;
}
inline u8 timeToByte(int time) {
    return static_cast<u8>(time - 1);
}

// Battery threshold code b <-> volts x 100.
int batteryCentivolts(u8 code);      // ((b + 2) * 300) div 256
std::string batteryText(u8 code);    // "%1.2f" of the above
u8 batteryCodeFromCentivolts(int v); // (v * 256 div 300) - 1
// Alternative voltages (488..491): volts x 100 - 50; 0 = absent.
std::string altVoltageText(u8 b);
u8 altVoltageFromCentivolts(int v);

// Standby LED words: tick count <-> tenths of a second, in the new (128) or old (4092) scale.
int ledScaleFactor(bool newScale);
u16 ledTicksFromTenths(int tenths, bool newScale);
int ledTenthsFromTicks(u16 ticks, bool newScale);
constexpr int kLedOnDefaultTenths = 5;
constexpr int kLedOffDefaultTenths = 35;
// Re-expresses both standby LED words when NewScale changes, and sets the bit.
void changeLedScale(CodeplugImage& image, bool newScale);

// Beep divider <-> hertz: tone = 130937.5 Hz / (b + 1).
int beepHertz(u8 divider);
u8 beepDividerFromHertz(int hertz);

// Decoder constants (byte 38 bits 7-4, byte 36 bits 7-6, byte 42 bits 7-2) by baud code and band
// class; useType2Table selects the PLL type 2 rows. A baud code other than 1, 2 and 7 leaves the
// bytes alone.
void applyDecoderConstants(CodeplugImage& image, bool useType2Table);

// Round-half-up of x / d as the pager tool does it: q, plus one when the next decimal exceeds 4.
int roundedDiv(long long x, long long d);

// "%1.2f" of a value in hundredths.
std::string centiText(int hundredths);

} // namespace tarnholm
