#pragma once
// The codeplug file writer and reader: image -> S-record text with the pre-save checks and the
// last updates, and text -> image through the acceptance rules. Both work on the program-wide
// buffers: the codeplug text buffer (what a file holds or a save produced) and the load buffer
// (the bytes of the latest read attempt, which replace the image only when every rule passed).
//
// Fields the acceptance rules use (image offsets):
//   492        band byte (BandCheck.h, file mode)
//   503..508   CodeplugStamp, six ASCII digits; a later one than our own stamp is refused
//   512..516   "PATCH"
//   517..522   FatEntry: data start, data length (counts the two checksum bytes), two more bytes
//   523        FatEntry check: NOT of the sum of 517..522, low 8 bits
//   524, 525   pager ID 0x0F (POCSAG) or 0xF0 (FLEX), and its complement
//   data area  content start .. start+length-3 (its last byte is the PatchVersion), then the
//              inverted 16-bit sum of the content, high byte first
// The block checksums (254, 509) are written but never verified on load: a hand-edited file is
// accepted when its record checksums and the rules above hold.

#include "codeplug/BatteryRule.h"
#include "codeplug/CodeplugImage.h"
#include "codeplug/PagerData.h"
#include "codeplug/Prompter.h"

#include <array>
#include <string>

namespace tarnholm {

struct FileBuffers {
    std::string text;                  // the codeplug text buffer
    std::array<u8, kImageSize> load{}; // the load buffer
};

// The version text a loaded file shows after "R": its six stamp characters when all are digits,
// else "000000".
std::string fileVersionText(const CodeplugImage& image);

// The first image offset a data area may use: right after the data header.
constexpr int kDataAreaFirst = 524;

// True when the FatEntry points at a data area after the data header and inside the image that
// holds at least the PatchVersion byte, and the data checksum matches.
bool dataAreaValid(const CodeplugImage& image);

struct WriteOutcome {
    bool written = false; // false: the pre-save check failed; image and buffer are unchanged
    // What the twelve battery edits show after the battery rule ran again.
    std::array<std::string, kBatteryCount> batteryTexts;
};

// The writer. Checks the FatEntry and the data area (a failure shows its message and changes
// nothing), fills everything after the data area with 0x60, restores the default ranges, replaces
// the decoder constants and re-runs the battery rule (boxes go to prompter), sets the five-second
// out-of-range timer for patch versions 3 and 5 on, stamps the firmware version, stores both block
// checksums, and puts the S-record text into buffers.text. The codeplug version label becomes the
// image's stamp.
WriteOutcome writeCodeplugText(CodeplugImage& image, PagerData& state, FileBuffers& buffers,
                               Prompter& prompter);

// The reader. Decodes buffers.text into buffers.load and applies the acceptance rules in order;
// the first that fails shows its one message and the read ends with false, having changed only
// the load buffer, the last found band and (data-area failure) the gauge. On acceptance the
// PatchVersion is taken from the data area and the load buffer replaces the image.
bool readCodeplugText(FileBuffers& buffers, CodeplugImage& image, PagerData& state,
                      Prompter& prompter, Progress& progress);

} // namespace tarnholm
