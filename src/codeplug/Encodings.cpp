/*
 * Converts codeplug fields between their stored bytes and the numbers or text the editor shows,
 * and sets the decoder constant bits from the baud code and band class. The conversions use
 * integer arithmetic, so a value stored from an entry and read back can differ from what was
 * entered.
 */
#include "Encodings.h"

#include <cstdio>

namespace tarnholm {

// Bit 7 becomes the first character, so 0x55 gives "01010101".
std::string cadenceToText(u8 cadence) {
    std::string s(8, '0');
    for (int i = 0; i < 8; ++i)
        if (cadence & (1u << (7 - i)))
            s[std::size_t(i)] = '1';
    return s;
}

std::string cadence16ToText(u16 cadence) {
    std::string s(16, '0');
    for (int i = 0; i < 16; ++i)
        if (cadence & (1u << (15 - i)))
            s[std::size_t(i)] = '1';
    return s;
}

namespace {
unsigned textBits(const std::string& text, int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
        const int c = i < int(text.size()) ? text[std::size_t(i)] - '0' : 0;
        value += unsigned(c) << (count - 1 - i);
    }
    return value;
}
} // namespace

u8 textToCadence(const std::string& text) {
    return static_cast<u8>(textBits(text, 8));
}
u16 textToCadence16(const std::string& text) {
    return static_cast<u16>(textBits(text, 16));
}

std::string centiText(int hundredths) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%1.2f", hundredths / 100.0);
    return buf;
}

// Code 200 gives 60600 / 256 = 236, shown as "2.36"; batteryCodeFromCentivolts(236) gives 60416 /
// 300 - 1 = 200 again.
int batteryCentivolts(u8 code) {
    return ((code + 2) * 300) / 256;
}
std::string batteryText(u8 code) {
    return centiText(batteryCentivolts(code));
}
u8 batteryCodeFromCentivolts(int v) {
    return static_cast<u8>((v * 256 / 300) - 1);
}
std::string altVoltageText(u8 b) {
    return centiText(b + 50);
}
u8 altVoltageFromCentivolts(int v) {
    return static_cast<u8>(v - 50);
}

// The extra decimal comes from a second division of 10x: 15 / 4 gives q 3 and q10 37, so 7 > 4
// rounds up to 4; 13 / 4 gives 32 - 30 = 2 and stays 3.
int roundedDiv(long long x, long long d) {
    const long long q = x / d;
    const long long q10 = (10 * x) / d;
    return static_cast<int>(q10 - 10 * q > 4 ? q + 1 : q);
}

int ledScaleFactor(bool newScale) {
    return newScale ? 128 : 4092;
}

// Adds 5 before dividing by 10 to round: 5 tenths give (640 + 5) / 10 = 64 ticks in the new scale
// and 2046 in the old.
u16 ledTicksFromTenths(int tenths, bool newScale) {
    return static_cast<u16>((tenths * ledScaleFactor(newScale) + 5) / 10);
}

int ledTenthsFromTicks(u16 ticks, bool newScale) {
    return roundedDiv(static_cast<long long>(ticks) * 10, ledScaleFactor(newScale));
}

// Reads both words in the old scale before the bit changes, because turning them back into tenths
// needs the scale they were written in; 64 ticks (5 tenths) become 2046 when switching to the old
// scale.
void changeLedScale(CodeplugImage& image, bool newScale) {
    const bool old = image.newScale();
    if (old != newScale) {
        const int on = ledTenthsFromTicks(image.standbyLedOn(), old);
        const int offTime = ledTenthsFromTicks(image.standbyLedOff(), old);
        image.setStandbyLedOn(ledTicksFromTenths(on, newScale));
        image.setStandbyLedOff(ledTicksFromTenths(offTime, newScale));
    }
    image.setNewScale(newScale);
}

// Computes 130937.5 / (b + 1) with one extra decimal for rounding: divider 64 gives 20144 tenths,
// whose last digit 4 does not round up, so 2014 Hz.
int beepHertz(u8 divider) {
    const long long d = (divider + 1) * 10LL;
    int hz = static_cast<int>(1309375 / d);
    if (13093750 / d - 10LL * hz > 4)
        ++hz;
    return hz;
}

u8 beepDividerFromHertz(int hertz) {
    const long long d = hertz * 10LL;
    long long q = 1309375 / d;
    if (13093750 / d - 10 * q > 4)
        ++q;
    return static_cast<u8>(q - 1);
}

void applyDecoderConstants(CodeplugImage& image, bool useType2Table) {
    struct Row {
        u8 b38, b36, b42;
    };
    // [baud index][band class]; band class 3 uses the UHF column (it never passes the band check).
    static const Row kTable[3][3] = {
        {{0x10, 0x00, 0x20}, {0x30, 0x00, 0x18}, {0x30, 0x00, 0x18}},
        {{0x20, 0x40, 0x48}, {0x80, 0x40, 0x30}, {0x80, 0x40, 0x30}},
        {{0x20, 0x40, 0x7C}, {0xE0, 0x40, 0x60}, {0xE0, 0x40, 0x60}},
    };
    static const Row kType2[3] = {{0x10, 0x80, 0x10}, {0x20, 0x40, 0x24}, {0x40, 0x80, 0x48}};
    int baud;
    switch (image.baudCode()) {
    case 1:
        baud = 0;
        break;
    case 2:
        baud = 1;
        break;
    case 7:
        baud = 2;
        break;
    default:
        return;
    }
    const int cls = image.bandClass() > 2 ? 2 : image.bandClass();
    const Row r = useType2Table ? kType2[baud] : kTable[baud][cls];
    // Each byte keeps its bits outside the constant field, such as CodeAOff in byte 38 and
    // InvertData in byte 36; baud code 2 with band class 1 makes byte 38 (old & 0x0F) | 0x80.
    image.setByte(off::Decoder38, static_cast<u8>((image.byte(off::Decoder38) & 0x0F) | r.b38));
    image.setByte(off::Decoder36, static_cast<u8>((image.byte(off::Decoder36) & 0x3F) | r.b36));
    image.setByte(off::Decoder42, static_cast<u8>((image.byte(off::Decoder42) & 0x03) | r.b42));
}

} // namespace tarnholm
