#include "PtyPager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace tarnholm::sim {

PtyPager::~PtyPager() {
    if (m_trace)
        std::fclose(m_trace);
    if (m_slaveKeeper >= 0)
        ::close(m_slaveKeeper);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyPager::open(std::string& error) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    const char* name = ::ptsname(m_master);
    if (!name) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    m_slavePath = name;
    // Keep one descriptor of the slave side open ourselves: otherwise every close of the port by
    // the programmer (it re-opens the port before each operation) hangs up the master side.
    m_slaveKeeper = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slaveKeeper < 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return false;
    }
    termios tio{};
    if (::tcgetattr(m_slaveKeeper, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slaveKeeper, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    return true;
}

bool PtyPager::setTrace(const std::string& path) {
    m_trace = std::fopen(path.c_str(), "w");
    return m_trace != nullptr;
}

std::int64_t PtyPager::nowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 m_start)
        .count();
}

void PtyPager::trace(char direction, std::uint8_t b, std::int64_t us) {
    if (!m_trace)
        return;
    // Milliseconds with three decimals; '>' programmer to pager, '<' pager to programmer.
    std::fprintf(m_trace, "%8lld.%03lld %c %02X\n", static_cast<long long>(us / 1000),
                 static_cast<long long>(us % 1000), direction, b);
    std::fflush(m_trace);
}

bool PtyPager::run(int stopFd, std::string& error) {
    // With a baud rate set, the line is emulated in both directions: a byte the programmer writes
    // reaches the pager one line time later (after the bytes before it), and the pager's answer
    // bytes follow each other one line time apart, on a fixed schedule, so a late wake-up of this
    // loop does not stretch the line.
    struct Incoming {
        std::uint8_t b;
        std::int64_t dueUs;
    };
    std::deque<Incoming> in;
    std::deque<std::uint8_t> out;
    bool hangUpWhenSent = false;
    const std::int64_t lineUs = m_baud > 0 ? 10'000'000LL / m_baud : 0;
    std::int64_t nextSendUs = 0;
    std::int64_t lastArrivalUs = 0;

    for (;;) {
        // Bytes that have arrived at the pager.
        while (!in.empty() && !hangUpWhenSent && nowUs() >= in.front().dueUs) {
            const std::uint8_t b = in.front().b;
            in.pop_front();
            trace('>', b, nowUs());
            Reply reply = m_pager.receive(b, nowUs() / 1000);
            if (out.empty())
                nextSendUs = std::max(nextSendUs, nowUs() + lineUs);
            out.insert(out.end(), reply.bytes.begin(), reply.bytes.end());
            hangUpWhenSent = reply.hangUp;
        }
        // Send what is due.
        while (!out.empty() && nowUs() >= nextSendUs) {
            const std::uint8_t b = out.front();
            const std::int64_t sentUs = nowUs();
            const ssize_t n = ::write(m_master, &b, 1);
            if (n < 0 && errno == EAGAIN)
                break;
            if (n < 0 && errno != EIO) {
                error = std::string("write to the pseudo-terminal failed: ") + std::strerror(errno);
                return false;
            }
            out.pop_front();
            trace('<', b, sentUs);
            nextSendUs = std::max(nextSendUs, sentUs - lineUs) + lineUs;
        }
        if (out.empty() && hangUpWhenSent) {
            // The pager drops the line: closing the master hangs up the programmer's port.
            ::close(m_slaveKeeper);
            m_slaveKeeper = -1;
            ::close(m_master);
            m_master = -1;
            return true;
        }

        // Wait to the microsecond for the next due byte (whole-millisecond poll time-outs would
        // add up to 1 ms to every byte of an emulated line), or for input.
        std::int64_t dueUs = -1;
        if (!out.empty())
            dueUs = nextSendUs;
        if (!in.empty() && !hangUpWhenSent)
            dueUs = dueUs < 0 ? in.front().dueUs : std::min(dueUs, in.front().dueUs);
        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (dueUs >= 0) {
            const std::int64_t waitUs = std::max<std::int64_t>(0, dueUs - nowUs());
            timeout.tv_sec = static_cast<time_t>(waitUs / 1'000'000);
            timeout.tv_nsec = static_cast<long>((waitUs % 1'000'000) * 1000);
            timeoutPtr = &timeout;
        }
        pollfd fds[2] = {{m_master, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::ppoll(fds, 2, timeoutPtr, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            error = std::string("poll failed: ") + std::strerror(errno);
            return false;
        }
        if (fds[1].revents)
            return true;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;

        std::uint8_t buf[256];
        const ssize_t got = ::read(m_master, buf, sizeof buf);
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            if (errno == EIO) {
                // No slave open right now; wait for the programmer to come back.
                ::usleep(10'000);
                continue;
            }
            error = std::string("read from the pseudo-terminal failed: ") + std::strerror(errno);
            return false;
        }
        const std::int64_t readUs = nowUs();
        for (ssize_t i = 0; i < got; ++i) {
            lastArrivalUs = std::max(lastArrivalUs, readUs) + lineUs;
            in.push_back({buf[i], lineUs > 0 ? lastArrivalUs : readUs});
        }
    }
}

} // namespace tarnholm::sim
