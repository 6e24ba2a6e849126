#pragma once
// The built-in personality: what the editor shows at start-up, and the source of the five
// default-restored ranges that every save and every programming copies back.

#include "codeplug/CodeplugImage.h"

namespace tarnholm {

// The built-in default codeplug, built once, read-only.
const CodeplugImage& defaultCodeplug();

// Copies bytes 0..3, 12..17, 39..41, 43..253 and 444..483 of the default codeplug into image.
void restoreDefaultRanges(CodeplugImage& image);

} // namespace tarnholm
