#pragma once
// The byte protocol with the pager: five exchanges, each a plain function of the port, the clock
// and the session's link values, returning a LinkResult. None of them shows anything except the
// model answer of SendCommand; the sequences turn results into messages.
//
// Wire formats (numbers big-endian, S = plain 16-bit sum of the data bytes, high byte first):
//   QueryVersion  "SUjV"                    -> n, n text bytes, 8-bit sum of the text
//   ReadStamp     72 01 F7 00 05            -> 06, six stamp digits, S
//   ReadBlock     72 A(2) n-1(2)            -> 06, n data bytes, S
//   WriteBlock    77 A(2) n-1(2) data S     -> 06, then 06 or 0C once the pager has stored it
//   SendCommand   "SQorRST"                 -> 06

#include "codeplug/CodeplugImage.h"
#include "codeplug/Prompter.h"
#include "link/BytePort.h"
#include "link/Clock.h"
#include "link/StopToken.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarnholm {

enum class LinkResult {
    Failed = 0,         // a command byte could not be sent, or the answer was missing or wrong
    Success = 1,        //
    Nak = 2,            // the pager refused
    NoAnswer = 3,       // no answer byte within the port time-out
    BadCheck = 4,       // transfer sum mismatch; for WriteBlock: no completion within 10 s
    UnexpectedByte = 5, // the first answer byte was neither ACK nor NAK
    Stopped = 6         // the operation was asked to stop; ended at a byte boundary
};

// Which part of the codeplug a block transfer moves, and so where it sits on the gauge.
enum class ProgressMode { None = 0, DataBlock = 1, Block1 = 3, Block0 = 4 };

namespace wire {
constexpr u8 Ack = 0x06;
constexpr u8 Completion = 0x0C;
constexpr u8 Nak = 0x15;
constexpr u8 ReadCommand = 0x72;  // "r"
constexpr u8 WriteCommand = 0x77; // "w"
constexpr const char* VersionCommand = "SUjV";
constexpr const char* ResetCommand = "SQorRST";
constexpr const char* ModelAnswer = "RQ739-FVRZ";
constexpr int ModelAnswerLength = 18;
constexpr u16 StampAddress = 0x01F7;
constexpr int StampLength = 6;
constexpr int BufferSize = 2200;
constexpr int MaxReadCount = 2198;
constexpr int MaxWriteCount = 2193;
constexpr int VersionBufferSize = 50; // text and check byte
constexpr int ReadTimeoutMs = 5200;
constexpr int CompletionTimeoutMs = 10000;

// Pauses after each sent byte, and after the last one.
constexpr int VersionPauseMs = 25;
constexpr int StampPauseMs = 10;
constexpr int BlockPauseMs = 10;
constexpr int ReadTrailPauseMs = 10;
constexpr int WriteTrailPauseMs = 500;
constexpr int CommandPauseMs = 50;
} // namespace wire

using TransferBuffer = std::array<u8, wire::BufferSize>;

// What the exchanges learnt about the connected pager. The sequences hand it on in their outcome;
// nothing here is shared with another session.
struct PagerIdentity {
    std::string firmwareText; // the version text as the label shows it (up to a zero byte)
    int firmwareVersion = 0;  // FirmwareVersion
    std::string stamp = "000000";
    int stampValue = 0; // PagerStamp
    int ownStamp = 0;   // OwnStamp, set with the stamp
};

// One session's link: the transfer buffers, the gauge denominator, what the exchanges learnt and
// the token that stops the session. Each port has its own; two sessions share nothing.
struct PagerLink {
    TransferBuffer rxBuffer{}; // ReadBlock: data then the two check bytes, from index 0
    TransferBuffer txBuffer{}; // WriteBlock: the data to send, from index 0
    int progressTotal = 0;     // gauge denominator, set by the sequences
    PagerIdentity learnt;      // set by QueryVersion and ReadStamp
    StopToken* stop = nullptr;
    // This session is writing a pager: a stop waits until it is done, unless it is urgent.
    bool writing = false;

    bool stopRequested() const { return stop && stop->pending() && (!writing || stop->urgent()); }
};

// Holds a session's write phase for as long as it lives.
class WritePhase {
public:
    explicit WritePhase(PagerLink& link) : m_link(link) {
        m_link.writing = true;
        if (m_link.stop)
            m_link.stop->enterWritePhase();
    }
    ~WritePhase() {
        m_link.writing = false;
        if (m_link.stop)
            m_link.stop->leaveWritePhase();
    }
    WritePhase(const WritePhase&) = delete;
    WritePhase& operator=(const WritePhase&) = delete;

private:
    PagerLink& m_link;
};

LinkResult QueryVersion(BytePort& port, Clock& clock, PagerLink& link);
LinkResult ReadStamp(BytePort& port, Clock& clock, PagerLink& link);
// count 1..2198; on Success link.rxBuffer[0..count-1] holds the data.
LinkResult ReadBlock(BytePort& port, Clock& clock, PagerLink& link, Progress& progress, u16 address,
                     int count, ProgressMode mode = ProgressMode::None);
// count 1..2193, data from link.txBuffer; piece = index of this piece of the data block (mode 1).
LinkResult WriteBlock(BytePort& port, Clock& clock, PagerLink& link, Progress& progress,
                      u16 address, int count, ProgressMode mode = ProgressMode::None,
                      int piece = 0);
// Only the reset command is ever sent; a pager answering with its model text gets a plain box.
LinkResult SendCommand(BytePort& port, Clock& clock, PagerLink& link, Prompter& prompter,
                       std::string_view command = wire::ResetCommand);

// Answer checks, free of any I/O.

// Plain 16-bit sum of the bytes (the transfer check; not inverted).
u16 transferSum(const u8* data, int count);
// Whether hi, lo are the transfer sum of data[0..count-1].
bool transferSumMatches(const u8* data, int count, u8 hi, u8 lo);
// Low 8 bits of the byte sum: the check byte after the version text.
u8 versionCheckByte(std::string_view text);
// The firmware version held in characters 12..17 (1-based) of the version text; nothing when they
// are missing or not all decimal digits.
std::optional<int> firmwareVersionFromText(std::string_view text);
// The six bytes when all are ASCII digits, else "000000".
std::string stampTextOf(const u8* six);
// Decimal value of a six-digit stamp text; 0 for anything else.
int stampValue(std::string_view text);

// Gauge positions (0..100) for the byte with index i of a transfer; nothing for ProgressMode::None
// or an unset total.
std::optional<int> readGauge(ProgressMode mode, int i, int progressTotal);
std::optional<int> writeGauge(ProgressMode mode, int piece, int i, int progressTotal);

} // namespace tarnholm
