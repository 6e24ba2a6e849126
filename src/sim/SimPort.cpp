/*
 * Connects a byte port to a SimPager: each written byte goes to receive() at the virtual clock's
 * time, and its answer waits in a queue for reads.
 */
#include "SimPort.h"

namespace tarnholm::sim {

bool SimPort::purge() {
    m_pending.clear();
    return !m_dead;
}

bool SimPort::writeByte(std::uint8_t b) {
    if (m_dead)
        return false;
    sent.push_back(b);
    Reply reply = m_pager.receive(b, m_clock.ticksMs());
    m_pending.insert(m_pending.end(), reply.bytes.begin(), reply.bytes.end());
    if (reply.hangUp)
        m_dead = true; // what was already on the wire can still be read
    return true;
}

bool SimPort::readByte(std::uint8_t& b) {
    if (m_pending.empty()) {
        // A read with nothing queued costs one read time-out of virtual time, so the clock moves
        // as it would while waiting on a real line.
        m_clock.advance(m_timeoutMs);
        return false;
    }
    b = m_pending.front();
    m_pending.pop_front();
    return true;
}

} // namespace tarnholm::sim
