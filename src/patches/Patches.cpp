#include "Patches.h"

#include <cstring>

namespace tarnholm {

namespace {

// The built-in 320-byte patch images, as hexadecimal text. Each keeps the layout the pagers expect:
// the common first eight bytes, the data bytes, 0x60 filler up to byte 316, then the patch version
// and the data checksum. A vendor's own images for these firmware versions replace these three
// texts one for one (same length, same trailer); nothing else in the program depends on their
// content.
#include "PatchImages.inc"

std::vector<Patch> buildPatches() {
    const std::array<u8, 7> minimalFat = {0x06, 0x00, 0x00, 0x04, 0x08, 0x3C, 0xB1};
    const std::array<u8, 7> imageFat = {0x06, 0x00, 0x01, 0x40, 0x07, 0x00, 0xB1};
    std::vector<Patch> patches;
    patches.push_back({minimalFat, {0x60, 0x02, 0xFF, 0x9D}, 2});
    patches.push_back({imageFat, decodePatchHex(kImage10204), 3});
    patches.push_back({imageFat, decodePatchHex(kImage10205), 4});
    patches.push_back({imageFat, decodePatchHex(kImage10206), 4});
    return patches;
}

const std::vector<Patch>& patches() {
    static const std::vector<Patch> all = buildPatches();
    return all;
}

} // namespace

std::vector<u8> decodePatchHex(const char* text) {
    std::vector<u8> out;
    const std::size_t len = std::strlen(text);
    auto nibble = [](char c) { return c < 'A' ? c - '0' : c - 'A' + 10; };
    for (std::size_t i = 0; i + 1 < len; i += 2)
        out.push_back(static_cast<u8>((nibble(text[i]) << 4) | nibble(text[i + 1])));
    return out;
}

const Patch* patchForFirmware(int fw) {
    if (fw < 10101)
        return nullptr;
    if (fw < 10204)
        return &patches()[0];
    if (fw == 10204)
        return &patches()[1];
    if (fw == 10205)
        return &patches()[2];
    return &patches()[3];
}

bool installPatch(CodeplugImage& image, int firmwareVersion) {
    const Patch* patch = patchForFirmware(firmwareVersion);
    if (!patch)
        return false;
    for (int i = 1280; i < kImageSize; ++i)
        image.setByte(i, 0x60);
    for (int i = 0; i < 7; ++i)
        image.setByte(off::FatEntry + i, patch->fatEntry[std::size_t(i)]);
    for (std::size_t i = 0; i < patch->bytes.size(); ++i)
        image.setByte(1536 + int(i), patch->bytes[i]);
    return true;
}

} // namespace tarnholm
