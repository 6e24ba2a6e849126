#pragma once
// The byte pipe to the pager. The real one is a serial port (TSerial); the simulated pager offers
// an in-process one so the protocol can be exercised without a line.

#include <cstdint>

namespace tarnholm {

class BytePort {
public:
    virtual ~BytePort() = default;
    // Discards whatever is waiting in either direction.
    virtual bool purge() = 0;
    // Sends exactly one byte.
    virtual bool writeByte(std::uint8_t b) = 0;
    // Receives exactly one byte, waiting up to the port's read time-out; false when none came.
    virtual bool readByte(std::uint8_t& b) = 0;
};

} // namespace tarnholm
