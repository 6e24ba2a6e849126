#pragma once
// How a codeplug travels between the program and a pager: block 0, block 1, the signature and
// header, then the data block in pieces. Read, program, verify and the gauge all take the layout
// from here.
//
//   pager address  length  what
//   0x0000         256     block 0 (its last two bytes: the block's inverted sum)
//   0x0100         255     block 1 (likewise)
//   0x0200          12     "PATCH" and the data header
//   start       length     the data block, written in pieces of at most 255 bytes
//
// The gauge counts block 0, block 1 and the data block: 511 + the data block's length.

namespace tarnholm::layout {

struct Region {
    const char* name;
    int address;
    int length;
};

inline constexpr Region kBlock0{"block 0", 0x0000, 256};
inline constexpr Region kBlock1{"block 1", 0x0100, 255};
inline constexpr Region kHeader{"the header", 0x0200, 12};

// Block 0 and block 1 together: where the data block starts on the gauge.
inline constexpr int kBlocksLength = kBlock0.length + kBlock1.length;
// The lowest address a data block may start at: right after the header.
inline constexpr int kDataStartMin = kHeader.address + kHeader.length;
// The longest piece of the data block one write carries.
inline constexpr int kPieceLength = 255;

// The gauge's denominator for a codeplug whose data block is dataLength bytes long.
constexpr int gaugeTotal(int dataLength) {
    return dataLength + kBlocksLength;
}

static_assert(kBlocksLength == 511 && kDataStartMin == 524);

} // namespace tarnholm::layout
