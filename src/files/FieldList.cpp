/*
 * Builds the ordered list of named, readable field values for one codeplug image. A Builder
 * collects FieldValue entries and stamps each with its current group. listFields sets that group
 * to "CodeA" and onward while it walks the code records, then clears it. The frequency and the IF
 * and reference rates come from a normalized copy, so the caller's image is not changed. Every
 * other field reads the original image through its accessors, and small helpers turn raw numbers
 * into hex, padded addresses or printable text.
 */
#include "FieldList.h"

#include "codeplug/BatteryRule.h"
#include "codeplug/Encodings.h"
#include "codeplug/Synth.h"

#include <cstdio>

namespace tarnholm {

namespace {

// Each entry copies the group as it stands when the entry is added, so group must be set before a
// record's fields are added and cleared after them.
class Builder {
public:
    std::vector<FieldValue> fields;
    std::string group;

    void text(const std::string& name, const std::string& value, const std::string& unit = {}) {
        fields.push_back({group, name, FieldValue::Kind::Text, value, 0, false, unit});
    }
    void number(const std::string& name, long long value, const std::string& shown = {},
                const std::string& unit = {}) {
        // When shown is given it replaces the decimal text while number keeps the raw value:
        // capcode 1234 gets the text "0001234" and the number 1234.
        fields.push_back({group, name, FieldValue::Kind::Number,
                          shown.empty() ? std::to_string(value) : shown, value, false, unit});
    }
    void flag(const std::string& name, bool on) {
        // A flag fills all three forms ("on"/"off", 1/0, true/false), so a consumer may compare
        // whichever form it uses.
        fields.push_back(
            {group, name, FieldValue::Kind::Flag, on ? "on" : "off", on ? 1 : 0, on, {}});
    }
};

// Uppercase and zero padded to the given width: hex(0x2A, 6) gives "00002A".
std::string hex(unsigned value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

// Decimal, zero padded to seven digits: 4321 gives "0004321". A value with more than seven digits
// prints in full.
std::string address(u32 a) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%07u", a);
    return buf;
}

// Any char outside 0x20..0x7E, including control bytes and (with a signed char) bytes of 0x80 and
// above, becomes '?', so the listing stays plain text.
std::string printable(const std::string& raw) {
    std::string s;
    for (char c : raw)
        s += (c >= 0x20 && c < 0x7F) ? c : '?';
    return s;
}

// Indexed by the same battery number that is passed to batteryDisplayText, so this order is both
// the pairing and the listing order.
const char* const kBatteryNames[kBatteryCount] = {"DisChargingGreen",
                                                  "DisChargingOrangeUp",
                                                  "DisChargingOrangeDown",
                                                  "DisChargingRed",
                                                  "ChargingGreen",
                                                  "ChargingOrangeUp",
                                                  "ChargingOrangeDown",
                                                  "ChargingRed",
                                                  "ChargerOff",
                                                  "ReCharg",
                                                  "LowBatteryRecovery",
                                                  "LowBatteryWarning"};

// The alert flag bits of a code record (with DefaultAlert) or of the out-of-range and power-on
// alerts, their names after prefix.
void alertFlags(Builder& b, u8 flags, bool withDefault, const std::string& prefix = {}) {
    // Only code records carry the DefaultAlert bit 0x10. For example, flags 0x15 give
    // DefaultAlert, Beep and Led on, and Vibrate and Voice off.
    if (withDefault)
        b.flag(prefix + "DefaultAlert", flags & 0x10);
    b.flag(prefix + "Vibrate", flags & 0x08);
    b.flag(prefix + "Beep", flags & 0x04);
    b.flag(prefix + "Voice", flags & 0x02);
    b.flag(prefix + "Led", flags & 0x01);
}

} // namespace

std::vector<FieldValue> listFields(const CodeplugImage& image) {
    Builder b;
    const int bandClass = image.bandClass();
    const int subBand = image.subBand();
    // normalizeSynth changes the image it is given and fills params, so it works on a copy.
    // SynthR, SynthN and the other bytes below are still read from the unnormalized original.
    CodeplugImage copy = image;
    SynthParams params;
    normalizeSynth(copy, bandClass, subBand, params);
    const long long hz = decodeFrequency(copy, params, bandClass, subBand);

    static const char* const kClasses[4] = {"900 MHz", "VHF", "UHF", "invalid"};
    b.text("Frequency", frequencyText(hz), "MHz");
    // The class name is looked up by bandClass itself: class 2 is shown as "2 (UHF)".
    b.number("BandClass", bandClass, std::to_string(bandClass) + " (" + kClasses[bandClass] + ")");
    b.number("SubBand", subBand);
    b.text("NarrowBand", image.narrowBand() ? "Narrow Band" : "Wide Band");
    b.flag("FineStep", image.fineStep());
    b.text("SynthR", hex(image.synthR(), 6));
    b.text("SynthN", hex(image.synthN(), 6));
    b.text("PllType", kPllTypeNames[image.pllType()]);
    b.number("IfHz", params.ifHz, {}, "Hz");
    b.number("RefHz", params.refHz, {}, "Hz");
    b.flag("SynthExact", image.synthExact());
    b.flag("SynthAbove", image.synthAbove());
    const u8 baud = image.baudCode();
    // Only codes 1, 2 and 7 have rates. Code 2 reads "2 (1200 bit/s)", and any other code reads,
    // for example, "5 (unknown)".
    b.number("BaudCode", baud,
             std::to_string(baud) + (baud == 1   ? " (512 bit/s)"
                                     : baud == 2 ? " (1200 bit/s)"
                                     : baud == 7 ? " (2400 bit/s)"
                                                 : " (unknown)"));
    b.flag("InvertData", image.invertData());

    // The letter at index k names both the capcode field and the group of code record k.
    static const char kLetters[] = "ABCDEF";
    for (int k = 0; k < kCodeCount; ++k) {
        const std::string letter(1, kLetters[k]);
        const u32 a = image.capcodeAddress(k);
        b.number("Capcode" + letter, a, address(a));
    }
    for (int k = 0; k < kCodeCount; ++k)
        b.flag(std::string("Code") + kLetters[k] + "Off", image.codeOff(k));

    for (int k = 0; k < kCodeCount; ++k) {
        b.group = std::string("Code") + kLetters[k];
        // The alert flags are the byte at the code record's own offset, read with DefaultAlert
        // included.
        alertFlags(b, image.byte(CodeplugImage::codeRecord(k)), true);
        b.number("AlertTime", timeFromByte(image.alertTimeByte(k)));
        b.text("AlertCadence", cadenceToText(image.alertCadence(k)));
        b.number("AlertRepeat", image.alertRepeat(k));
        b.number("VoiceSegment", image.voiceSegment(k));
        b.number("SetTime", timeFromByte(image.setTimeByte(k)));
        b.text("Led1Cadence", cadence16ToText(image.led1Cadence(k)));
        b.text("Led2Cadence", cadence16ToText(image.led2Cadence(k)));
        b.number("SetRepeat", image.setRepeat(k));
        // Each record has 16 extend ids. Bit 7 gives on or off and the low seven bits are shown as
        // hex, so 0x85 reads "on 05".
        for (int id = 0; id < 16; ++id) {
            const u8 v = image.extendId(k, id);
            b.text("ExtendId" + hex(unsigned(id), 1),
                   (v & 0x80 ? std::string("on ") : std::string("off ")) + hex(v & 0x7Fu, 2));
        }
    }
    // Cleared so that the fields from here on belong to the whole pager and have keys without a
    // group prefix.
    b.group.clear();

    alertFlags(b, image.byte(off::OorFlags), false, "Oor");
    b.number("OorTime", timeFromByte(image.byte(off::OorTime)));
    b.text("OorCadence", cadenceToText(image.byte(off::OorCadence)));
    b.number("OorRepeat", image.byte(off::OorRepeat));
    b.flag("OorIndicator", image.oorIndicator());
    // The stored count is multiplied by 5 when the five-second flag is set: a raw 12 with the flag
    // set lists as 60 s.
    const int timer = image.oorTimer() * (image.oorTimerFiveSecond() ? 5 : 1);
    b.number("OorTimer", timer, {}, "s");
    b.flag("OorTimerFiveSecond", image.oorTimerFiveSecond());
    b.flag("ResetKey", image.resetKey());
    alertFlags(b, image.byte(off::PowerOnFlags), false, "PowerOn");
    b.number("PowerOnTime", timeFromByte(image.byte(off::PowerOnTime)));
    b.text("PowerOnCadence", cadenceToText(image.byte(off::PowerOnCadence)));
    b.number("PowerOnRepeat", image.byte(off::PowerOnRepeat));

    const bool ns = image.newScale();
    // The tick counts are converted to tenths of a second, using the NewScale flag that is listed
    // just below.
    const int ledOn = ledTenthsFromTicks(image.standbyLedOn(), ns);
    const int ledOff = ledTenthsFromTicks(image.standbyLedOff(), ns);
    b.number("StandbyLedOn", ledOn, {}, "x 0.1 s");
    b.number("StandbyLedOff", ledOff, {}, "x 0.1 s");
    b.flag("NewScale", ns);
    b.flag("LedFlashStayOn", image.ledFlashStayOn());

    for (int i = 0; i < kBatteryCount; ++i)
        b.text(kBatteryNames[i], batteryDisplayText(image, i), "V");

    // Listed as the tone in Hz that beepHertz computes, not as the raw divider byte.
    const int beep = beepHertz(image.beepDivider());
    b.number("BeepDivider", beep, {}, "Hz");

    b.text("SerialNumber", printable(image.serialNumber()));
    b.text("CodeplugStamp", printable(image.codeplugStampText()));
    b.number("FirmwareStamp", image.firmwareStamp());
    // 0x0F reads "POCSAG" and 0xF0 reads "FLEX". Any other value is shown as two hex digits.
    b.text("PagerId", image.byte(off::PagerId) == 0x0F   ? "POCSAG"
                      : image.byte(off::PagerId) == 0xF0 ? "FLEX"
                                                         : hex(image.byte(off::PagerId), 2));
    b.text("DataHeader", image.hasPatchSignature() ? "PATCH" : "missing");
    // The 24-bit words at 517 and 520 and the byte at 523 are joined into 14 hex digits, followed
    // by the entry's validity.
    b.text("FatEntry", hex(image.word24(517), 6) + hex(image.word24(520), 6) +
                           hex(image.byte(523), 2) +
                           (image.fatEntryValid() ? " (valid)" : " (bad)"));
    b.number("PatchVersion", image.patchVersion());
    return b.fields;
}

} // namespace tarnholm
