/*
 * Gives typed access to the codeplug bytes: bit fields, big-endian 16- and 24-bit words, the
 * per-code off switches, the text stamps and the checksums of each region. Every write goes
 * through setByte and every read through byte or data, so the accessors keep no state of their
 * own. The checksums are inverted byte sums: 16-bit for the configuration, alert and data regions,
 * and 8-bit for the FAT entry. The data-region checks take their bounds from dataStart and
 * dataLength.
 */
#include "CodeplugImage.h"

#include <stdexcept>

namespace tarnholm {

void CodeplugImage::setBit(int offset, int bitNo, bool on) {
    u8 b = byte(offset);
    // Read-modify-write: the other bits of the byte are kept.
    b = on ? static_cast<u8>(b | (1u << bitNo)) : static_cast<u8>(b & ~(1u << bitNo));
    setByte(offset, b);
}

u8 CodeplugImage::bits(int offset, int hi, int lo) const {
    // The field is hi-lo+1 bits wide; for example, bits(o, 5, 3) of 0x38 gives 7.
    const unsigned mask = (1u << (hi - lo + 1)) - 1;
    return static_cast<u8>((byte(offset) >> lo) & mask);
}

void CodeplugImage::setBits(int offset, int hi, int lo, u8 value) {
    const unsigned mask = ((1u << (hi - lo + 1)) - 1) << lo;
    // The value is shifted and masked, so bits beyond the field are dropped: setBits(o, 2, 1, 7)
    // writes only 0b11.
    setByte(offset, static_cast<u8>((byte(offset) & ~mask) | ((unsigned(value) << lo) & mask)));
}

u16 CodeplugImage::word16(int offset) const {
    // The byte at offset is the high byte; setWord16 writes in the same order, so a round trip
    // returns the value.
    return static_cast<u16>((byte(offset) << 8) | byte(offset + 1));
}

void CodeplugImage::setWord16(int offset, u16 value) {
    setByte(offset, static_cast<u8>(value >> 8));
    setByte(offset + 1, static_cast<u8>(value));
}

u32 CodeplugImage::word24(int offset) const {
    return (u32(byte(offset)) << 16) | (u32(byte(offset + 1)) << 8) | byte(offset + 2);
}

void CodeplugImage::setWord24(int offset, u32 value) {
    // Bits above 24 are dropped by the casts.
    setByte(offset, static_cast<u8>(value >> 16));
    setByte(offset + 1, static_cast<u8>(value >> 8));
    setByte(offset + 2, static_cast<u8>(value));
}

// Code A's switch lives in byte 38 bit 0; codes B..F in byte 37 bits 4..0.
bool CodeplugImage::codeOff(int code) const {
    if (code == 0)
        return bit(off::Decoder38, 0);
    // 5 - code maps B (1) to bit 4 and F (5) to bit 0.
    return bit(off::Options37, 5 - code);
}

void CodeplugImage::setCodeOff(int code, bool isOff) {
    if (code == 0)
        setBit(off::Decoder38, 0, isOff);
    else
        setBit(off::Options37, 5 - code, isOff);
}

std::string CodeplugImage::serialNumber() const {
    // All SerialNumberSize bytes are returned as stored, including any padding spaces.
    return std::string(reinterpret_cast<const char*>(data() + off::SerialNumber),
                       off::SerialNumberSize);
}

void CodeplugImage::setSerialNumber(const std::string& text) {
    // Longer text is cut to the field size, and shorter text is padded with spaces.
    for (int i = 0; i < off::SerialNumberSize; ++i)
        setByte(off::SerialNumber + i,
                i < int(text.size()) ? static_cast<u8>(text[std::size_t(i)]) : u8(' '));
}

std::string CodeplugImage::codeplugStampText() const {
    return std::string(reinterpret_cast<const char*>(data() + off::CodeplugStamp), 6);
}

int CodeplugImage::codeplugStamp() const {
    int value = 0;
    for (int i = 0; i < 6; ++i) {
        const u8 c = byte(off::CodeplugStamp + i);
        // Any non-digit makes the stamp read as 0, so 0 also stands for an unreadable stamp.
        // Example: "010204" gives 10204.
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

void CodeplugImage::setCodeplugStamp(const std::string& sixDigits) {
    // Only the length is enforced; the characters are stored without a digit test.
    if (sixDigits.size() != 6)
        throw std::invalid_argument("codeplug stamp must have six characters");
    for (int i = 0; i < 6; ++i)
        setByte(off::CodeplugStamp + i, static_cast<u8>(sixDigits[std::size_t(i)]));
}

void CodeplugImage::setFirmwareStamp(int firmwareVersion) {
    // The last six decimal digits are kept and written as three BCD pairs, most significant first:
    // 10204 becomes 0x01 0x02 0x04.
    int v = firmwareVersion % 1000000;
    for (int i = 2; i >= 0; --i) {
        const int pair = v % 100;
        v /= 100;
        setByte(off::FirmwareStamp + i, static_cast<u8>(((pair / 10) << 4) | (pair % 10)));
    }
}

int CodeplugImage::firmwareStamp() const {
    int v = 0;
    for (int i = 0; i < 3; ++i) {
        const u8 b = byte(off::FirmwareStamp + i);
        // Nibbles are taken as digits without a range test.
        v = v * 100 + (b >> 4) * 10 + (b & 0x0F);
    }
    return v;
}

u16 invertedSum16(const u8* data, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    // Ones' complement of the low 16 bits of the byte sum; for example, a sum of 0x0102 gives
    // 0xFEFD.
    return static_cast<u16>(~sum & 0xFFFF);
}

u16 CodeplugImage::configChecksum() const {
    // Covers bytes 0..253.
    return invertedSum16(data(), 254);
}

u16 CodeplugImage::alertChecksum() const {
    // Covers bytes 256..508.
    return invertedSum16(data() + 256, 253);
}

bool CodeplugImage::hasPatchSignature() const {
    // Only the five letters are compared, not the terminating zero.
    static const char kSig[] = "PATCH";
    for (int i = 0; i < 5; ++i)
        if (byte(off::DataHeader + i) != u8(kSig[i]))
            return false;
    return true;
}

u8 CodeplugImage::fatCheckComputed() const {
    unsigned sum = 0;
    // The 8-bit inverted sum runs from FatEntry up to, but not including, FatCheck.
    for (int i = off::FatEntry; i < off::FatCheck; ++i)
        sum += byte(i);
    return static_cast<u8>(~sum & 0xFF);
}

bool CodeplugImage::dataChecksumValid() const {
    const int start = dataStart();
    const int length = dataLength();
    // A region too short to hold the two checksum bytes, or one reaching past the image end,
    // counts as invalid.
    if (length < 2 || start + length > kImageSize)
        return false;
    const u16 sum = invertedSum16(data() + start, length - 2);
    // The last two bytes of the region hold the big-endian inverted sum of the bytes before them.
    return word16(start + length - 2) == sum;
}

int CodeplugImage::patchVersion() const {
    const int start = dataStart();
    const int length = dataLength();
    if (length < 3 || start + length > kImageSize)
        return -1;
    // The version is the byte just before the data checksum; -1 marks a region that cannot hold
    // it.
    return byte(start + length - 3);
}

} // namespace tarnholm
