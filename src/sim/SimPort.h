#pragma once
// The simulated pager on an in-process byte port driven by a virtual clock: a byte that does not
// come costs the port's read time-out in virtual time and nothing in real time.

#include "link/BytePort.h"
#include "link/Clock.h"
#include "sim/SimPager.h"

#include <deque>
#include <vector>

namespace tarnholm::sim {

class SimPort : public tarnholm::BytePort {
public:
    SimPort(SimPager& pager, VirtualClock& clock, int readTimeoutMs = 5200)
        : m_pager(pager), m_clock(clock), m_timeoutMs(readTimeoutMs) {}

    bool purge() override;
    bool writeByte(std::uint8_t b) override;
    bool readByte(std::uint8_t& b) override;

    // The line dies now, as if the cable were pulled.
    void hangUp() { m_dead = true; }

    // Every byte the programmer sent, in order.
    std::vector<std::uint8_t> sent;

private:
    SimPager& m_pager;
    VirtualClock& m_clock;
    int m_timeoutMs;
    std::deque<std::uint8_t> m_pending;
    bool m_dead = false;
};

} // namespace tarnholm::sim
