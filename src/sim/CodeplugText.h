#pragma once
// Codeplug files for the simulated pager: the programmer's own S-record files (read and written
// with the shared S-record code, so the pager loads exactly what the programmer would) and, for
// convenience, a bare 2048-byte binary image. Unlike a load into the programmer, nothing but the
// record checksums is checked: a simulated pager may hold any memory, broken ones included.

#include "codeplug/CodeplugImage.h"

#include <optional>
#include <string>

namespace tarnholm::sim {

// The file text of an image (S0, 128 S1 records, S9, CR LF, upper-case hex).
std::string codeplugFileText(const CodeplugImage& image);

// The image in an S-record file or, when the content is exactly 2048 bytes and not S-record text,
// a binary image. On failure returns nothing and sets error.
std::optional<CodeplugImage> readCodeplugFile(const std::string& content, std::string& error);

} // namespace tarnholm::sim
