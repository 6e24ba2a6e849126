#pragma once
// The 2048-byte pager personality and the byte/bit position of every field in it.
//
// Layout (offsets are image offsets; 0..511 are also pager addresses; numbers are big-endian):
//   0..255     ConfigBlock   radio, capcodes, decoder options; block checksum at 254..255
//   256..510   AlertBlock    six 27-byte CodeRecords, alerts, battery, LED, beep, stamps,
//                            band byte, serial number; block checksum at 509..510
//   511        unused by the editor, carried as read or loaded
//   512..523   DataHeader    "PATCH" then the 7-byte FatEntry
//   524..2047  data area addressed by the FatEntry (the firmware patch)

#include <array>
#include <cstdint>
#include <string>

namespace tarnholm {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

constexpr int kImageSize = 2048;
constexpr int kCodeCount = 6; // codes A..F, index 0..5

namespace off {
constexpr int SynthR = 4;
constexpr int SynthN = 7;
constexpr int SynthConfig10 = 10; // IfSelect, StepSelect, MultiplierSelect
constexpr int SynthConfig11 = 11; // RefSelect, HighSideInjection, PllType, SynthExact, SynthAbove
constexpr int CapcodeA = 18;      // codes A..F at 18 + 3k
constexpr int Decoder36 = 36;     // decoder constant bits 7-6, InvertData bit 4
constexpr int Options37 = 37;     // BaudCode bits 7-5, CodeBOff..CodeFOff bits 4..0
constexpr int Decoder38 = 38;     // decoder constant bits 7-4, CodeAOff bit 0
constexpr int Decoder42 = 42;     // decoder constant bits 7-2
constexpr int ConfigChecksum = 254;
constexpr int AlertBlock = 256;
constexpr int CodeRecord = 256; // record of code k at 256 + 27k
constexpr int CodeRecordSize = 27;
constexpr int OorFlags = 418;
constexpr int OorTime = 419;
constexpr int OorCadence = 420;
constexpr int OorRepeat = 421;
constexpr int OorTimer = 422;     // OorIndicator bit 7, timer bits 6-0
constexpr int PowerOnFlags = 423; // ResetKey bit 4, power-on alert bits 3..0
constexpr int PowerOnTime = 424;
constexpr int PowerOnCadence = 425;
constexpr int PowerOnRepeat = 426;
constexpr int StandbyLedOn = 427;
constexpr int StandbyLedOff = 429;
constexpr int Battery = 431; // twelve thresholds 431..442
constexpr int BeepDivider = 443;
constexpr int FirmwareStamp = 484;
constexpr int ScaleFlags = 487; // NewScale bit 0, LedFlashStayOn bit 2, OorTimerFiveSecond bit 3
constexpr int AltVoltage = 488; // four alternative voltages 488..491
constexpr int Band = 492;       // FineStep 7, NarrowBand 6, SubBand 5-3, BandClass 2-1
constexpr int SerialNumber = 493;
constexpr int SerialNumberSize = 10;
constexpr int CodeplugStamp = 503;
constexpr int AlertChecksum = 509;
constexpr int Unused511 = 511;
constexpr int DataHeader = 512;
constexpr int FatEntry = 517;
constexpr int FatCheck = 523;
constexpr int PagerId = 524;
constexpr int PagerIdComplement = 525;
} // namespace off

// Alert flag bits shared by the code records, the out-of-range and the power-on alert bytes.
namespace alertbit {
constexpr int DefaultAlert = 4;
constexpr int Vibrate = 3;
constexpr int Beep = 2;
constexpr int Voice = 1;
constexpr int Led = 0;
} // namespace alertbit

// Offsets inside a CodeRecord.
namespace rec {
constexpr int Flags = 0;
constexpr int AlertTime = 1;
constexpr int AlertCadence = 2;
constexpr int AlertRepeat = 3;
constexpr int VoiceSegment = 4; // SetArea starts here
constexpr int SetTime = 5;
constexpr int Led1Cadence = 6;
constexpr int Led2Cadence = 8;
constexpr int SetRepeat = 10;
constexpr int ExtendId = 11; // 16 bytes
constexpr int SetAreaSize = 23;
} // namespace rec

enum class BaudRate { B512 = 1, B1200 = 2, B2400 = 7 };

class CodeplugImage {
public:
    using Bytes = std::array<u8, kImageSize>;

    CodeplugImage() { m_bytes.fill(0); }
    explicit CodeplugImage(const Bytes& bytes) : m_bytes(bytes) {}

    // Raw access.
    u8 byte(int offset) const { return m_bytes.at(static_cast<std::size_t>(offset)); }
    void setByte(int offset, u8 value) { m_bytes.at(static_cast<std::size_t>(offset)) = value; }
    bool bit(int offset, int bit) const { return (byte(offset) >> bit) & 1; }
    void setBit(int offset, int bit, bool on);
    // Bits hi..lo of a byte as a number, and their replacement.
    u8 bits(int offset, int hi, int lo) const;
    void setBits(int offset, int hi, int lo, u8 value);
    u16 word16(int offset) const;
    void setWord16(int offset, u16 value);
    u32 word24(int offset) const;
    void setWord24(int offset, u32 value);
    const Bytes& bytes() const { return m_bytes; }
    Bytes& bytes() { return m_bytes; }
    u8* data() { return m_bytes.data(); }
    const u8* data() const { return m_bytes.data(); }
    bool operator==(const CodeplugImage&) const = default;

    // ConfigBlock: synthesizer.
    u32 synthR() const { return word24(off::SynthR); }
    void setSynthR(u32 w) { setWord24(off::SynthR, w); }
    u32 synthN() const { return word24(off::SynthN); }
    void setSynthN(u32 w) { setWord24(off::SynthN, w); }
    u8 ifSelect() const { return bits(off::SynthConfig10, 7, 5); }
    u8 stepSelect() const { return bits(off::SynthConfig10, 4, 3); }
    u8 multiplierSelect() const { return bits(off::SynthConfig10, 2, 0); }
    u8 refSelect() const { return bits(off::SynthConfig11, 7, 6); }
    bool highSideInjection() const { return bit(off::SynthConfig11, 5); }
    int pllType() const {
        return (bit(off::SynthConfig11, 2) ? 2 : 0) + (bit(off::SynthConfig11, 4) ? 1 : 0);
    }
    bool synthExact() const { return bit(off::SynthConfig11, 1); }
    bool synthAbove() const { return bit(off::SynthConfig11, 0); }
    void setSynthExact(bool on) { setBit(off::SynthConfig11, 1, on); }
    void setSynthAbove(bool on) { setBit(off::SynthConfig11, 0, on); }

    // ConfigBlock: capcodes (code 0 = A .. 5 = F). The word is address x 8.
    u32 capcodeWord(int code) const { return word24(off::CapcodeA + 3 * code); }
    void setCapcodeWord(int code, u32 w) { setWord24(off::CapcodeA + 3 * code, w); }
    u32 capcodeAddress(int code) const { return capcodeWord(code) >> 3; }
    void setCapcodeAddress(int code, u32 address) {
        setCapcodeWord(code, (address & 0x1FFFFF) << 3);
    }

    // ConfigBlock: decoder options.
    bool invertData() const { return bit(off::Decoder36, 4); }
    void setInvertData(bool on) { setBit(off::Decoder36, 4, on); }
    u8 baudCode() const { return bits(off::Options37, 7, 5); }
    void setBaudCode(u8 code) { setBits(off::Options37, 7, 5, code); }
    // Whether code k (0 = A) is switched off.
    bool codeOff(int code) const;
    void setCodeOff(int code, bool off);

    // AlertBlock: code records.
    static int codeRecord(int code) { return off::CodeRecord + off::CodeRecordSize * code; }
    bool codeFlag(int code, int alertBit) const {
        return bit(codeRecord(code) + rec::Flags, alertBit);
    }
    void setCodeFlag(int code, int alertBit, bool on) {
        setBit(codeRecord(code) + rec::Flags, alertBit, on);
    }
    u8 alertTimeByte(int code) const { return byte(codeRecord(code) + rec::AlertTime); }
    u8 alertCadence(int code) const { return byte(codeRecord(code) + rec::AlertCadence); }
    u8 alertRepeat(int code) const { return byte(codeRecord(code) + rec::AlertRepeat); }
    u8 voiceSegment(int code) const { return byte(codeRecord(code) + rec::VoiceSegment); }
    u8 setTimeByte(int code) const { return byte(codeRecord(code) + rec::SetTime); }
    u16 led1Cadence(int code) const { return word16(codeRecord(code) + rec::Led1Cadence); }
    u16 led2Cadence(int code) const { return word16(codeRecord(code) + rec::Led2Cadence); }
    u8 setRepeat(int code) const { return byte(codeRecord(code) + rec::SetRepeat); }
    u8 extendId(int code, int id) const { return byte(codeRecord(code) + rec::ExtendId + id); }

    // AlertBlock: out-of-range and power-on alerts.
    bool oorIndicator() const { return bit(off::OorTimer, 7); }
    u8 oorTimer() const { return bits(off::OorTimer, 6, 0); }
    void setOorTimer(u8 v) { setBits(off::OorTimer, 6, 0, v); }
    bool resetKey() const { return bit(off::PowerOnFlags, 4); }
    u16 standbyLedOn() const { return word16(off::StandbyLedOn); }
    u16 standbyLedOff() const { return word16(off::StandbyLedOff); }
    void setStandbyLedOn(u16 w) { setWord16(off::StandbyLedOn, w); }
    void setStandbyLedOff(u16 w) { setWord16(off::StandbyLedOff, w); }
    u8 battery(int index) const { return byte(off::Battery + index); }       // 0..11
    u8 altVoltage(int index) const { return byte(off::AltVoltage + index); } // 0..3
    u8 beepDivider() const { return byte(off::BeepDivider); }

    bool newScale() const { return bit(off::ScaleFlags, 0); }
    void setNewScale(bool on) { setBit(off::ScaleFlags, 0, on); }
    bool ledFlashStayOn() const { return bit(off::ScaleFlags, 2); }
    bool oorTimerFiveSecond() const { return bit(off::ScaleFlags, 3); }
    void setOorTimerFiveSecond(bool on) { setBit(off::ScaleFlags, 3, on); }

    // Band byte 492.
    bool fineStep() const { return bit(off::Band, 7); }
    bool narrowBand() const { return bit(off::Band, 6); }
    int subBand() const { return bits(off::Band, 5, 3); }
    void setSubBand(int sb) { setBits(off::Band, 5, 3, static_cast<u8>(sb)); }
    int bandClass() const { return bits(off::Band, 2, 1); }

    std::string serialNumber() const;
    void setSerialNumber(const std::string& text); // first ten characters, padded with blanks

    // Stamps.
    std::string codeplugStampText() const; // the six bytes as they are
    // The six bytes as a number when all are ASCII digits, else 0.
    int codeplugStamp() const;
    void setCodeplugStamp(const std::string& sixDigits);
    // Firmware version as three BCD pairs, most significant pair first.
    void setFirmwareStamp(int firmwareVersion);
    int firmwareStamp() const;

    // Block checksums (one's complement of the low 16 bits of the byte sum, high byte first).
    u16 configChecksum() const;
    u16 alertChecksum() const;
    void storeConfigChecksum() { setWord16(off::ConfigChecksum, configChecksum()); }
    void storeAlertChecksum() { setWord16(off::AlertChecksum, alertChecksum()); }
    void storeBlockChecksums() {
        storeConfigChecksum();
        storeAlertChecksum();
    }

    // DataHeader and data area.
    bool hasPatchSignature() const;
    u8 fatCheckComputed() const;
    bool fatEntryValid() const { return fatCheckComputed() == byte(off::FatCheck); }
    int dataStart() const { return word16(off::FatEntry); }
    int dataLength() const { return word16(off::FatEntry + 2); }
    // True when start and length lie inside the image and the data checksum matches.
    bool dataChecksumValid() const;
    // The byte before the data checksum; -1 when the FatEntry points outside the image.
    int patchVersion() const;
    bool pagerIdValid() const {
        return byte(off::PagerId) == static_cast<u8>(~byte(off::PagerIdComplement));
    }

private:
    Bytes m_bytes;
};

// Inverted 16-bit sum used by the blocks and the data area.
u16 invertedSum16(const u8* data, int count);

// A pager's synthesizer configuration as read before programming: image bytes 10, 11 and 492.
struct PagerConfigCopy {
    u8 config10 = 0;
    u8 config11 = 0;
    u8 band = 0;
};

} // namespace tarnholm
