/*
 * Runs the pager's serial exchanges over a BytePort, timed by a Clock: the version query, the
 * stamp read, block reads and writes, and plain commands. Every exchange purges the port and sends
 * its bytes with a fixed pause after each. It then reads the answer one byte at a time, checking
 * link.stopRequested() around each byte so that a stop overrides any other result. Block reads and
 * writes share a five-byte header and a 16-bit byte sum, and their results land in link.rxBuffer
 * and link.learnt. The gauge helpers map byte positions onto one percent scale covering block 0,
 * block 1 and the data pieces, against link.progressTotal.
 */
#include "PagerProtocol.h"

#include "codeplug/PagerData.h"
#include "codeplug/TransferLayout.h"

#include <algorithm>
#include <stdexcept>

namespace tarnholm {

namespace {

// Sends the bytes with a pause after each. Failed when a byte could not be written, Stopped when
// a stop was asked for before a byte (or during its pause).
LinkResult sendBytes(BytePort& port, Clock& clock, const PagerLink& link, const u8* bytes,
                     int count, int pauseMs) {
    for (int i = 0; i < count; ++i) {
        if (link.stopRequested())
            return LinkResult::Stopped;
        if (!port.writeByte(bytes[i]))
            return link.stopRequested() ? LinkResult::Stopped : LinkResult::Failed;
        // The pause also follows the last byte, and a stop asked for during that pause makes the
        // result Stopped.
        clock.sleepMs(pauseMs);
    }
    return link.stopRequested() ? LinkResult::Stopped : LinkResult::Success;
}

LinkResult sendText(BytePort& port, Clock& clock, const PagerLink& link, std::string_view text,
                    int pauseMs) {
    return sendBytes(port, clock, link, reinterpret_cast<const u8*>(text.data()),
                     static_cast<int>(text.size()), pauseMs);
}

// One answer byte; the result a missing byte gives is the caller's (it differs per exchange),
// but a stop always wins.
LinkResult receive(BytePort& port, const PagerLink& link, u8& b, LinkResult missing) {
    if (link.stopRequested())
        return LinkResult::Stopped;
    if (port.readByte(b))
        return LinkResult::Success;
    return link.stopRequested() ? LinkResult::Stopped : missing;
}

// "r"/"w", address, count - 1: the five bytes that open every block transfer.
std::array<u8, 5> blockHeader(u8 command, u16 address, int count) {
    // The count goes on the wire less one, high byte first: address 0x0100 with 16 bytes gives
    // 0x01 0x00 0x00 0x0F after the command byte.
    const u16 last = static_cast<u16>(count - 1);
    return {command, static_cast<u8>(address >> 8), static_cast<u8>(address),
            static_cast<u8>(last >> 8), static_cast<u8>(last)};
}

// The first answer byte of a block exchange decides between going on, NAK and nonsense.
LinkResult firstAnswer(BytePort& port, const PagerLink& link, u8& b) {
    // Here a missing byte is NoAnswer, unlike in the version and command exchanges.
    if (const LinkResult r = receive(port, link, b, LinkResult::NoAnswer); r != LinkResult::Success)
        return r;
    if (b == wire::Nak)
        return LinkResult::Nak;
    if (b != wire::Ack)
        return LinkResult::UnexpectedByte;
    return LinkResult::Success;
}

int gaugePosition(ProgressMode mode, int piece, int i) {
    switch (mode) {
    case ProgressMode::Block0:
        return i;
    case ProgressMode::Block1:
        return i + layout::kBlock0.length;
    case ProgressMode::DataBlock:
        // Data pieces come after both blocks, each piece starting kPieceLength positions after the
        // one before.
        return layout::kPieceLength * piece + i + layout::kBlocksLength;
    case ProgressMode::None:
        break;
    }
    return 0;
}

int clampPercent(long long v) {
    return static_cast<int>(v < 0 ? 0 : (v > 100 ? 100 : v));
}

bool isResetAnswer(u8 b) {
    // These answers end a command exchange at once; of them, only Ack counts as success.
    return b == '0' || b == '>' || b == 'X' || b == 'I' || b == wire::Ack;
}

} // namespace

u16 transferSum(const u8* data, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    // The sum is kept to 16 bits: 300 bytes of 0xFF add up to 76500, sent as 0x2AD4.
    return static_cast<u16>(sum & 0xFFFF);
}

bool transferSumMatches(const u8* data, int count, u8 hi, u8 lo) {
    const u16 sum = transferSum(data, count);
    return hi == static_cast<u8>(sum >> 8) && lo == static_cast<u8>(sum);
}

u8 versionCheckByte(std::string_view text) {
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<u8>(c);
    // A byte sum modulo 256, the same kind of check QueryVersion compares against its trailing
    // byte.
    return static_cast<u8>(sum);
}

std::optional<int> firmwareVersionFromText(std::string_view text) {
    if (text.size() < 17)
        return std::nullopt;
    int value = 0;
    // The version is the six digits at positions 11 to 16; a shorter text, or any non-digit there,
    // gives no version.
    for (std::size_t i = 11; i < 17; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string stampTextOf(const u8* six) {
    std::string text;
    for (int i = 0; i < wire::StampLength; ++i) {
        // A single non-digit makes the whole stamp "000000", which stampValue reads as 0.
        if (six[i] < '0' || six[i] > '9')
            return "000000";
        text.push_back(static_cast<char>(six[i]));
    }
    return text;
}

int stampValue(std::string_view text) {
    if (text.size() != 6)
        return 0;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<int> readGauge(ProgressMode mode, int i, int progressTotal) {
    if (mode == ProgressMode::None || progressTotal <= 0)
        return std::nullopt;
    // Nearest integer, halves up: floor(100 X / T + 1/2).
    const long long x = gaugePosition(mode, 0, i);
    // Example: x = 1 with a total of 8 gives (200 + 8) / 16 = 13, which is 12.5 percent rounded
    // up. Reads always use piece 0.
    return clampPercent((200 * x + progressTotal) / (2LL * progressTotal));
}

std::optional<int> writeGauge(ProgressMode mode, int piece, int i, int progressTotal) {
    // The first five bytes sent are the header and do not move the gauge; the total is widened by
    // 7 to cover the header and sum bytes.
    if (mode == ProgressMode::None || i < 5 || progressTotal + 7 <= 0)
        return std::nullopt;
    const long long x = gaugePosition(mode, piece, i);
    return clampPercent(100 * x / (progressTotal + 7LL));
}

LinkResult QueryVersion(BytePort& port, Clock& clock, PagerLink& link) {
    port.purge();
    std::array<u8, wire::VersionBufferSize> text{};
    if (const LinkResult r =
            sendText(port, clock, link, wire::VersionCommand, wire::VersionPauseMs);
        r != LinkResult::Success)
        return r;

    u8 b = 0;
    if (const LinkResult r = receive(port, link, b, LinkResult::Failed); r != LinkResult::Success)
        return r;
    // The length byte is read as signed, so a value of 0x80 or more becomes negative and is
    // refused just like zero.
    const int n = static_cast<signed char>(b);
    // The buffer holds the text and its check byte: a longer answer cannot be genuine.
    if (n <= 0 || n > wire::VersionBufferSize - 1)
        return LinkResult::Failed;

    u8 sum = 0;
    for (int i = 0; i < n; ++i) {
        if (const LinkResult r = receive(port, link, b, LinkResult::Failed);
            r != LinkResult::Success)
            return r;
        // A Nak in the middle of the text ends the exchange, even though a text byte could hold
        // that value.
        if (b == wire::Nak)
            return LinkResult::Nak;
        text[static_cast<std::size_t>(i)] = b;
        sum = static_cast<u8>(sum + b);
    }
    if (const LinkResult r = receive(port, link, b, LinkResult::Failed); r != LinkResult::Success)
        return r;
    if (b != sum)
        return LinkResult::Failed;

    // The label shows the text as a C string: up to its first zero byte.
    std::string shown;
    for (int i = 0; i < n && text[static_cast<std::size_t>(i)] != 0; ++i)
        shown.push_back(static_cast<char>(text[static_cast<std::size_t>(i)]));
    // Stored before the version is parsed, so the label shows the text even when the version
    // digits are missing.
    link.learnt.firmwareText = shown;

    // Uses all n bytes, zero bytes included, so the digit positions are counted in the raw text.
    const std::string all(text.begin(), text.begin() + n);
    const std::optional<int> version = firmwareVersionFromText(all);
    if (!version)
        return LinkResult::Failed;
    link.learnt.firmwareVersion = *version;
    return LinkResult::Success;
}

LinkResult ReadStamp(BytePort& port, Clock& clock, PagerLink& link) {
    port.purge();
    const auto header = blockHeader(wire::ReadCommand, wire::StampAddress, wire::StampLength);
    if (const LinkResult r = sendBytes(port, clock, link, header.data(), 5, wire::StampPauseMs);
        r != LinkResult::Success)
        return r == LinkResult::Stopped ? r : LinkResult::Failed;

    u8 b = 0;
    if (const LinkResult r = firstAnswer(port, link, b); r != LinkResult::Success)
        return r;
    // Six stamp bytes, followed by their transfer sum with the high byte first.
    std::array<u8, 8> answer{};
    for (u8& a : answer)
        if (const LinkResult r = receive(port, link, a, LinkResult::NoAnswer);
            r != LinkResult::Success)
            return r;

    if (!transferSumMatches(answer.data(), wire::StampLength, answer[6], answer[7]))
        return LinkResult::BadCheck;
    link.learnt.stamp = stampTextOf(answer.data());
    link.learnt.stampValue = stampValue(link.learnt.stamp);
    // ownStamp is set only here, and only after an answer whose sum matched.
    link.learnt.ownStamp = kOwnStampValue;
    return LinkResult::Success;
}

LinkResult ReadBlock(BytePort& port, Clock& clock, PagerLink& link, Progress& progress, u16 address,
                     int count, ProgressMode mode) {
    if (count < 1 || count > wire::MaxReadCount)
        throw std::out_of_range("ReadBlock: count out of range");
    port.purge();
    const auto header = blockHeader(wire::ReadCommand, address, count);
    if (const LinkResult r = sendBytes(port, clock, link, header.data(), 5, wire::BlockPauseMs);
        r != LinkResult::Success)
        return r;
    // This pause comes on top of the pause after each header byte.
    clock.sleepMs(wire::ReadTrailPauseMs);

    // Cleared so that no byte of an earlier block stays behind when a read fails partway.
    link.rxBuffer.fill(0);
    u8 b = 0;
    if (const LinkResult r = receive(port, link, b, LinkResult::NoAnswer); r != LinkResult::Success)
        return r;
    // Pending window messages run once after the Ack or Nak byte arrives and before the data
    // bytes.
    clock.letEventsRun();
    if (b == wire::Nak)
        return LinkResult::Nak;
    if (b != wire::Ack)
        return LinkResult::UnexpectedByte;

    // count data bytes followed by the two sum bytes, which end up at rxBuffer[count] and
    // rxBuffer[count + 1].
    for (int i = 0; i < count + 2; ++i) {
        if (const LinkResult r = receive(port, link, link.rxBuffer[static_cast<std::size_t>(i)],
                                         LinkResult::NoAnswer);
            r != LinkResult::Success)
            return r;
        if (const auto percent = readGauge(mode, i, link.progressTotal))
            progress.setValue(*percent);
    }
    const auto n = static_cast<std::size_t>(count);
    return transferSumMatches(link.rxBuffer.data(), count, link.rxBuffer[n], link.rxBuffer[n + 1])
               ? LinkResult::Success
               : LinkResult::BadCheck;
}

LinkResult WriteBlock(BytePort& port, Clock& clock, PagerLink& link, Progress& progress,
                      u16 address, int count, ProgressMode mode, int piece) {
    if (count < 1 || count > wire::MaxWriteCount)
        throw std::out_of_range("WriteBlock: count out of range");
    port.purge();
    // The frame holds the five header bytes, count bytes from link.txBuffer and the two sum bytes:
    // count + 7 bytes in all.
    TransferBuffer frame{};
    const auto header = blockHeader(wire::WriteCommand, address, count);
    std::copy(header.begin(), header.end(), frame.begin());
    std::copy(link.txBuffer.begin(), link.txBuffer.begin() + count, frame.begin() + 5);
    const u16 sum = transferSum(link.txBuffer.data(), count);
    frame[static_cast<std::size_t>(count) + 5] = static_cast<u8>(sum >> 8);
    frame[static_cast<std::size_t>(count) + 6] = static_cast<u8>(sum);

    for (int i = 0; i < count + 7; ++i) {
        if (link.stopRequested())
            return LinkResult::Stopped;
        if (!port.writeByte(frame[static_cast<std::size_t>(i)]))
            return link.stopRequested() ? LinkResult::Stopped : LinkResult::Failed;
        clock.sleepMs(wire::BlockPauseMs);
        if (const auto percent = writeGauge(mode, piece, i, link.progressTotal))
            progress.setValue(*percent);
    }
    clock.sleepMs(wire::WriteTrailPauseMs);
    if (mode == ProgressMode::DataBlock || mode == ProgressMode::Block1)
        clock.letEventsRun();

    u8 b = 0;
    // The first answer only accepts the frame; the loop below waits for the write to finish.
    if (const LinkResult r = firstAnswer(port, link, b); r != LinkResult::Success)
        return r;

    const std::int64_t start = clock.ticksMs();
    for (;;) {
        if (link.stopRequested())
            return LinkResult::Stopped;
        const std::int64_t before = clock.ticksMs();
        const std::int64_t waited = before - start;
        // The wait is measured as an absolute value, so a clock that steps back still reaches the
        // time-out, which reports BadCheck.
        if ((waited < 0 ? -waited : waited) >= wire::CompletionTimeoutMs)
            return LinkResult::BadCheck;
        if (port.readByte(b)) {
            // Any other byte is ignored and the wait goes on.
            if (b == wire::Ack || b == wire::Completion)
                return LinkResult::Success;
        } else if (clock.ticksMs() == before) {
            // A port that fails at once (the line was hung up) would otherwise spin the
            // processor for the whole completion time-out.
            clock.sleepMs(20);
        }
    }
}

LinkResult SendCommand(BytePort& port, Clock& clock, PagerLink& link, Prompter& prompter,
                       std::string_view command) {
    // A missing or refused byte is a plain failure here; only a stop is told apart.
    auto failed = [](LinkResult r) {
        return r == LinkResult::Stopped ? LinkResult::Stopped : LinkResult::Failed;
    };
    port.purge();
    if (const LinkResult r = sendText(port, clock, link, command, wire::CommandPauseMs);
        r != LinkResult::Success)
        return failed(r);
    u8 b = 0;
    if (const LinkResult r = receive(port, link, b, LinkResult::Failed); r != LinkResult::Success)
        return r;
    // Of the reset answers only Ack is success; the others mean the command was not taken.
    if (isResetAnswer(b))
        return b == wire::Ack ? LinkResult::Success : LinkResult::Failed;

    if (b == static_cast<u8>(wire::ModelAnswer[0])) {
        // A pager that was sent a model query identifies itself; show what it said.
        std::string text(1, static_cast<char>(b));
        for (int i = 1; i < wire::ModelAnswerLength; ++i) {
            if (const LinkResult r = receive(port, link, b, LinkResult::Failed);
                r != LinkResult::Success)
                return r;
            if (b == wire::Nak)
                return LinkResult::Nak;
            // Only the first six characters must match ModelAnswer; the remaining ones are
            // whatever the pager sends.
            if (i <= 5 && b != static_cast<u8>(wire::ModelAnswer[i]))
                return LinkResult::Failed;
            text.push_back(static_cast<char>(b));
        }
        // The text shown stops at its first zero byte.
        if (const auto nul = text.find('\0'); nul != std::string::npos)
            text.resize(nul);
        prompter.show(MessageBox::plain(text));
        return LinkResult::Success;
    }

    // Not understood: say it once more.
    if (const LinkResult r = sendText(port, clock, link, command, wire::CommandPauseMs);
        r != LinkResult::Success)
        return failed(r);
    if (const LinkResult r = receive(port, link, b, LinkResult::Failed); r != LinkResult::Success)
        return r;
    return b == wire::Ack ? LinkResult::Success : LinkResult::Failed;
}

} // namespace tarnholm
