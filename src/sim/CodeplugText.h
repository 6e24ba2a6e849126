#pragma once
// Codeplug files for the simulated pager: the S-record text the programmer saves (an S0 header,
// 128 S1 records of 16 bytes for 0000..07F0, an S9 trailer, CR LF, upper-case hex) and, for
// convenience, a bare 2048-byte binary image.

#include "codeplug/CodeplugImage.h"

#include <optional>
#include <string>

namespace tarnholm::sim {

// The file text of an image, byte for byte as the programmer writes it.
std::string codeplugFileText(const CodeplugImage& image);

// Reads S1 records (each checksum verified; every byte 0..2047 must be covered exactly by
// records inside the image) or, when the content is exactly 2048 bytes and not S-record text, a
// binary image. On failure returns nothing and sets error.
std::optional<CodeplugImage> readCodeplugFile(const std::string& content, std::string& error);

} // namespace tarnholm::sim
