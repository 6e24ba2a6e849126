#pragma once
// A simulated pager: 4096 bytes of memory answering the link protocol, with faults injected on
// demand. It is a pure byte machine: each byte the programmer sends goes in with its time, and out
// come the bytes the pager answers (and whether it hangs up). The in-process port (SimPort) and
// the pseudo-terminal program (tarnholm-pagersim) drive the same machine.
//
// Memory: pager addresses 0..2047 hold the codeplug exactly as an image does; 2048..4095 are
// unused and read as 0xFF. Settings change memory through the pager's own bookkeeping, which keeps
// the stored block checksums valid; writes from the wire are stored as sent.

#include "codeplug/CodeplugImage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnholm::sim {

constexpr int kMemorySize = 4096;

enum class Exchange { Any, Version, Read, Write, Reset };

enum class FaultKind {
    Silence,        // no answer at all
    Nak,            // NAK instead of ACK (in the version text: NAK after `at` text bytes)
    WrongFirstByte, // a first answer byte that is neither ACK nor NAK
    WrongSum,       // a transfer sum (or version check byte) that does not match
    NoCompletion,   // a write is acknowledged but never completed
    HangUp,         // the line dies: after `at` answer bytes, or on a write after `at` frame bytes
    LostWrite,      // a write is acknowledged and completed but not stored (from frame data byte
                    // `at` on; -1 none of it)
};

struct Fault {
    FaultKind kind = FaultKind::Silence;
    Exchange on = Exchange::Any;
    int address = -1; // only block exchanges at this address; -1 any
    int nth = 0;      // only the nth matching exchange (1-based); 0 every one
    int at = -1;      // position for Nak in the version text and for HangUp; -1 a default
    int seen = 0;     // matching exchanges so far
};

// One complete command as the pager understood it.
struct ExchangeRecord {
    Exchange kind = Exchange::Any;
    int address = 0;
    int count = 0;
    bool faulted = false;
};

// What the pager does in reply to one received byte.
struct Reply {
    std::vector<std::uint8_t> bytes;
    bool hangUp = false; // after sending `bytes`, the line is dead
};

class SimPager {
public:
    SimPager();                                    // loaded with the default codeplug
    explicit SimPager(const CodeplugImage& image); // loaded with image

    // Settings. Each keeps the block checksums (and the data checksum) valid.
    void loadCodeplug(const CodeplugImage& image);
    void setFirmwareText(std::string text) { m_firmwareText = std::move(text); }
    void setStamp(const std::string& sixChars);
    void setBandByte(std::uint8_t band);
    void setSerialNumber(const std::string& tenChars);
    void setPagerId(std::uint8_t id, std::uint8_t complement);
    void setConsistencyByte(std::uint8_t value);
    // False when the header does not point at a data block inside memory.
    bool setPatchVersion(std::uint8_t version);
    void setCompletionByte(std::uint8_t b) { m_completion = b; }
    // Answers to the reset command, one per call (each may be several bytes, or none for
    // silence); after the list is used up the pager answers ACK.
    void setResetAnswers(std::vector<std::vector<std::uint8_t>> answers);
    void addFault(const Fault& fault) { m_faults.push_back(fault); }

    // Recomputes the block and data checksums over the current memory.
    void restoreChecksums();

    // The wire: one byte from the programmer at time nowMs.
    Reply receive(std::uint8_t b, std::int64_t nowMs);

    const std::array<std::uint8_t, kMemorySize>& memory() const { return m_memory; }
    // Direct memory access for tests that need a pager with a broken byte (no bookkeeping).
    void poke(int address, std::uint8_t value) {
        m_memory.at(static_cast<std::size_t>(address)) = value;
    }
    CodeplugImage image() const;
    const std::string& firmwareText() const { return m_firmwareText; }
    const std::vector<ExchangeRecord>& exchanges() const { return m_exchanges; }
    int countOf(Exchange kind) const;
    // An idle gap this long between bytes drops a half-received command.
    static constexpr int kIdleResetMs = 1000;

    // The 18-byte answer of a pager that identifies itself instead of resetting.
    static std::vector<std::uint8_t> modelAnswer();

private:
    Reply onCommand();
    Fault* faultFor(Exchange kind, int address);
    Reply answerVersion(Fault* fault);
    Reply answerRead(int address, int count, Fault* fault);
    Reply answerWrite(int address, int count, Fault* fault);
    Reply answerReset(Fault* fault);
    void resetParser() { m_input.clear(); }

    std::array<std::uint8_t, kMemorySize> m_memory{};
    std::string m_firmwareText = "TPS-PAGER  010205";
    std::uint8_t m_completion = 0x06;
    std::vector<std::vector<std::uint8_t>> m_resetAnswers;
    std::size_t m_resetCalls = 0;
    std::vector<Fault> m_faults;
    std::vector<ExchangeRecord> m_exchanges;
    std::vector<std::uint8_t> m_input;
    int m_pendingWriteFault = -1; // index of the fault chosen when a write's header came in
    std::int64_t m_lastByteMs = 0;
    bool m_hungUp = false;
};

} // namespace tarnholm::sim
