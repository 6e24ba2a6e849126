#pragma once
// Firmware patches for the pager's data area, chosen by the firmware version the pager reports.

#include "codeplug/CodeplugImage.h"

#include <array>
#include <vector>

namespace tarnholm {

struct Patch {
    std::array<u8, 7> fatEntry; // image bytes 517..523
    std::vector<u8> bytes;      // written from image offset 1536 on
    int version = 0;            // PatchVersion: the byte before the data checksum
};

// The patch for a firmware version; nullptr below 10101 (no patch exists).
const Patch* patchForFirmware(int firmwareVersion);

// Installs the patch for firmwareVersion into the image's data area. Returns false and leaves the
// image alone when the version has no patch.
bool installPatch(CodeplugImage& image, int firmwareVersion);

// Decodes one of the stored hex texts ("0".."9", "A".."F", high nibble first).
std::vector<u8> decodePatchHex(const char* text);

} // namespace tarnholm
