#include "Trace.h"

namespace tarnholm {

TraceLog::~TraceLog() {
    close();
}

bool TraceLog::close() {
    if (!m_file)
        return !m_failed;
    check(std::fprintf(m_file, "%12.3f end\n", nowMs()));
    if (std::fflush(m_file) != 0 || std::ferror(m_file))
        m_failed = true;
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

bool TraceLog::open(const std::string& path) {
    close();
    m_failed = false;
    m_file = std::fopen(path.c_str(), "w");
    // A line at a time, so the trace of an operation that was stopped or killed is complete up
    // to its last byte, and can be watched while it runs.
    if (m_file)
        std::setvbuf(m_file, nullptr, _IOLBF, 1024);
    m_start = std::chrono::steady_clock::now();
    return m_file != nullptr;
}

double TraceLog::nowMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start)
        .count();
}

void TraceLog::line(const char* direction, std::uint8_t b) {
    if (m_file)
        check(std::fprintf(m_file, "%12.3f %s %02X\n", nowMs(), direction, b));
}

void TraceLog::pause(int ms) {
    if (m_file)
        check(std::fprintf(m_file, "%12.3f pause %d\n", nowMs(), ms));
}

bool TracingPort::writeByte(std::uint8_t b) {
    const bool ok = m_port.writeByte(b);
    if (ok)
        m_log.sent(b);
    return ok;
}

bool TracingPort::readByte(std::uint8_t& b) {
    const bool ok = m_port.readByte(b);
    if (ok)
        m_log.received(b);
    return ok;
}

void TracingClock::sleepMs(int ms) {
    m_log.pause(ms);
    m_clock.sleepMs(ms);
}

void TracingClock::holdMs(int ms) {
    m_log.pause(ms);
    m_clock.holdMs(ms);
}

} // namespace tarnholm
