/*
 * Runs the simulated pager as a byte machine. receive() appends each byte to a command buffer, and
 * onCommand() decides after every byte whether the buffer is an unfinished command, a complete
 * version, reset, read or write command, or noise to drop. A complete command is matched against
 * the injected faults by faultFor() and logged in the exchange list. One of the answer functions
 * then builds the healthy reply and bends it to the fault. Most settings write into the 4096-byte
 * memory and end with restoreChecksums(); wire writes and poke() store bytes as they are. Once a
 * reply carries a hang-up, every later byte gets an empty reply.
 */
#include "SimPager.h"

#include "codeplug/DefaultCodeplug.h"

#include <algorithm>
#include <cstring>

namespace tarnholm::sim {

namespace {

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kNonsense = 0x3F; // "?": neither ACK nor NAK
constexpr char kVersionCommand[] = "SUjV";
constexpr char kResetCommand[] = "SQorRST";

// True when every byte received so far matches the command's opening bytes; input longer than the
// command never matches. Example: "SU" against "SUjV" is true, "SUx" is false.
bool isPrefixOf(const std::vector<std::uint8_t>& input, const char* command) {
    const std::size_t len = std::strlen(command);
    if (input.size() > len)
        return false;
    return std::equal(input.begin(), input.end(), command,
                      [](std::uint8_t a, char c) { return a == static_cast<std::uint8_t>(c); });
}

// A full match also needs the same length, so "SUj" is a prefix of "SUjV" but not equal to it.
bool equals(const std::vector<std::uint8_t>& input, const char* command) {
    return input.size() == std::strlen(command) && isPrefixOf(input, command);
}

// Appends the plain 16-bit sum of the bytes, high byte first, keeping only the low 16 bits.
// Example: bytes 0xFF, 0x02 sum to 0x0101 and append 0x01, 0x01.
void appendSum16(std::vector<std::uint8_t>& out, const std::uint8_t* data, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    out.push_back(static_cast<std::uint8_t>(sum >> 8));
    out.push_back(static_cast<std::uint8_t>(sum));
}

// Truncates a healthy reply for a hang-up and marks the line dead. It keeps `at` bytes when at is
// set and otherwise the fallback count, clamped to 0..size. Example: a 10-byte reply with at=-1
// and fallback 5 keeps 5 bytes; at=40 keeps all 10.
Reply cut(std::vector<std::uint8_t> bytes, int at, int fallback) {
    const int keep = std::clamp(at >= 0 ? at : fallback, 0, static_cast<int>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(keep));
    return {std::move(bytes), true};
}

} // namespace

// Delegating makes both constructors load through loadCodeplug(), so the stored sums are set from
// the start.
SimPager::SimPager() : SimPager(defaultCodeplug()) {}

SimPager::SimPager(const CodeplugImage& image) {
    loadCodeplug(image);
}

void SimPager::loadCodeplug(const CodeplugImage& image) {
    std::copy(image.bytes().begin(), image.bytes().end(), m_memory.begin());
    // Addresses from kImageSize up are refilled with 0xFF on every load, which also clears
    // anything written there from the wire.
    std::fill(m_memory.begin() + kImageSize, m_memory.end(), 0xFF);
    restoreChecksums();
}

// Stores three sums big-endian, each from invertedSum16: one over the first 254 bytes, one over
// 253 bytes of the alert block, and one over the data block named by the FAT entry.
void SimPager::restoreChecksums() {
    auto store = [this](int at, u16 sum) {
        m_memory[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(sum >> 8);
        m_memory[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(sum);
    };
    store(off::ConfigChecksum, invertedSum16(m_memory.data(), 254));
    store(off::AlertChecksum, invertedSum16(m_memory.data() + off::AlertBlock, 253));
    // The FAT entry is four big-endian bytes: the block's start, then its length, which includes
    // the two-byte sum at the block's end.
    const int start = (m_memory[off::FatEntry] << 8) | m_memory[off::FatEntry + 1];
    const int length = (m_memory[off::FatEntry + 2] << 8) | m_memory[off::FatEntry + 3];
    // The data sum is skipped when the block is shorter than 3 bytes or runs past memory, which
    // keeps the store inside m_memory. Example: start 0x0300 and length 0x0010 sum 14 bytes from
    // 0x0300 and store the sum at 0x030E–0x030F.
    if (length >= 3 && start + length <= kMemorySize)
        store(start + length - 2, invertedSum16(m_memory.data() + start, length - 2));
}

// Shorter text is padded with '0' characters and longer text is cut to six; the characters
// themselves are not checked here.
void SimPager::setStamp(const std::string& sixChars) {
    for (int i = 0; i < 6; ++i)
        m_memory[static_cast<std::size_t>(off::CodeplugStamp + i)] =
            i < static_cast<int>(sixChars.size()) ? static_cast<std::uint8_t>(sixChars[i]) : '0';
    restoreChecksums();
}

void SimPager::setBandByte(std::uint8_t band) {
    m_memory[off::Band] = band;
    restoreChecksums();
}

// Pads with spaces up to off::SerialNumberSize and cuts longer text.
void SimPager::setSerialNumber(const std::string& tenChars) {
    for (int i = 0; i < off::SerialNumberSize; ++i)
        m_memory[static_cast<std::size_t>(off::SerialNumber + i)] =
            i < static_cast<int>(tenChars.size()) ? static_cast<std::uint8_t>(tenChars[i]) : ' ';
    restoreChecksums();
}

// The id and its complement are stored separately, as given; nothing here checks that one is the
// complement of the other.
void SimPager::setPagerId(std::uint8_t id, std::uint8_t complement) {
    m_memory[off::PagerId] = id;
    m_memory[off::PagerIdComplement] = complement;
}

void SimPager::setConsistencyByte(std::uint8_t value) {
    m_memory[0x2E] = value;
    restoreChecksums();
}

// Finds the data block through the same FAT entry as restoreChecksums() and puts the version in
// the byte just before the block's two-byte sum. Example: start 0x0300 and length 0x0010 put it at
// 0x030D.
bool SimPager::setPatchVersion(std::uint8_t version) {
    const int start = (m_memory[off::FatEntry] << 8) | m_memory[off::FatEntry + 1];
    const int length = (m_memory[off::FatEntry + 2] << 8) | m_memory[off::FatEntry + 3];
    if (length < 3 || start + length > kMemorySize)
        return false;
    m_memory[static_cast<std::size_t>(start + length - 3)] = version;
    restoreChecksums();
    return true;
}

// Restarts the call counter, so the first reset after a new list gets that list's first answer.
void SimPager::setResetAnswers(std::vector<std::vector<std::uint8_t>> answers) {
    m_resetAnswers = std::move(answers);
    m_resetCalls = 0;
}

// Only the first kImageSize bytes form the image; memory above them is left out.
CodeplugImage SimPager::image() const {
    CodeplugImage image;
    std::copy(m_memory.begin(), m_memory.begin() + kImageSize, image.bytes().begin());
    return image;
}

// Any is compared literally, and every record carries a concrete kind, so countOf(Exchange::Any)
// is 0.
int SimPager::countOf(Exchange kind) const {
    return static_cast<int>(std::count_if(m_exchanges.begin(), m_exchanges.end(),
                                          [kind](const auto& e) { return e.kind == kind; }));
}

std::vector<std::uint8_t> SimPager::modelAnswer() {
    const char text[] = "RQ739-FVRZ  SIM 01";
    // Checks the literal's length, so the returned range leaves out the terminating zero.
    static_assert(sizeof text - 1 == 18);
    return {text, text + 18};
}

// Every fault that matches the exchange gets its seen count raised, even after an earlier fault
// has been chosen, so each fault counts its own matches. The first matching fault whose nth is 0
// or equals the new count fires. An address filter never matches version or reset exchanges.
// Example: nth=2 on reads fires on the second matching read only.
Fault* SimPager::faultFor(Exchange kind, int address) {
    Fault* firing = nullptr;
    for (Fault& f : m_faults) {
        if (f.on != Exchange::Any && f.on != kind)
            continue;
        if (f.address >= 0 &&
            (kind == Exchange::Version || kind == Exchange::Reset || f.address != address))
            continue;
        ++f.seen;
        if (!firing && (f.nth == 0 || f.nth == f.seen))
            firing = &f;
    }
    return firing;
}

Reply SimPager::receive(std::uint8_t b, std::int64_t nowMs) {
    if (m_hungUp)
        return {};
    // A gap over kIdleResetMs drops a partial command before this byte is added, so a stalled
    // frame does not swallow the next command.
    if (!m_input.empty() && nowMs - m_lastByteMs > kIdleResetMs)
        resetParser();
    m_lastByteMs = nowMs;
    m_input.push_back(b);
    return onCommand();
}

// Runs after every byte, with the buffer never empty. Text commands start with 'S' and are kept
// while they are still a prefix of a command. Block commands start with 'r' or 'w' and have a
// five-byte header: the letter, a big-endian address and a big-endian count minus one.
Reply SimPager::onCommand() {
    const std::uint8_t first = m_input.front();
    Reply reply;
    if (first == 'S') {
        if (equals(m_input, kVersionCommand)) {
            resetParser();
            reply = answerVersion(faultFor(Exchange::Version, 0));
        } else if (equals(m_input, kResetCommand)) {
            resetParser();
            reply = answerReset(faultFor(Exchange::Reset, 0));
        } else if (!isPrefixOf(m_input, kVersionCommand) && !isPrefixOf(m_input, kResetCommand)) {
            // Not a command after all; the last byte may begin the next one.
            const std::uint8_t last = m_input.back();
            resetParser();
            // Example: "SUS" is not a command, so the buffer starts again as "S".
            if (last == 'S')
                m_input.push_back(last);
        }
    } else if (first == 'r' || first == 'w') {
        // The block header is not complete yet, so the pager stays silent.
        if (m_input.size() < 5)
            return {};
        const int address = (m_input[1] << 8) | m_input[2];
        // The count is sent minus one: 0x0000 asks for 1 byte and 0x000F for 16.
        const int count = ((m_input[3] << 8) | m_input[4]) + 1;
        if (first == 'r') {
            resetParser();
            reply = answerRead(address, count, faultFor(Exchange::Read, address));
        } else {
            // The fault for a write is chosen once, when the header completes, so seen rises once
            // per write rather than once per byte. It is kept as an index, which stays valid if
            // m_faults grows.
            if (m_input.size() == 5) {
                const Fault* chosen = faultFor(Exchange::Write, address);
                m_pendingWriteFault = chosen ? static_cast<int>(chosen - m_faults.data()) : -1;
            }
            Fault* fault = m_pendingWriteFault >= 0
                               ? &m_faults[static_cast<std::size_t>(m_pendingWriteFault)]
                               : nullptr;
            // A write frame is the header, count data bytes and a two-byte sum; count 16 gives 23
            // bytes.
            const std::size_t frame = static_cast<std::size_t>(count) + 7;
            // A hang-up on a write kills the line while the frame is still arriving: after `at`
            // bytes, or half the frame by default, but not before the header is complete. Example:
            // count 16 gives a 23-byte frame and a default cut at 11 bytes.
            if (fault && fault->kind == FaultKind::HangUp) {
                const std::size_t at =
                    fault->at >= 0 ? static_cast<std::size_t>(fault->at) : frame / 2;
                if (m_input.size() >= std::max<std::size_t>(at, 5)) {
                    m_exchanges.push_back({Exchange::Write, address, count, true});
                    resetParser();
                    m_hungUp = true;
                    return {{}, true};
                }
            }
            if (m_input.size() < frame)
                return {};
            // answerWrite() reads the data and sum from the buffer, so the parser is cleared only
            // after it.
            reply = answerWrite(address, count, fault);
            resetParser();
        }
    } else {
        // Any byte other than 'S', 'r' or 'w' at the start of a command is dropped.
        resetParser(); // noise between commands
    }
    // The reset hang-up and cut() both mark a reply this way, and from then on receive() answers
    // nothing.
    if (reply.hangUp)
        m_hungUp = true;
    return reply;
}

// The healthy answer is a length byte, the text and an 8-bit sum of the text bytes. Example: text
// "AB" (0x41, 0x42) gives 0x02, 0x41, 0x42, 0x83.
Reply SimPager::answerVersion(Fault* fault) {
    m_exchanges.push_back({Exchange::Version, 0, 0, fault != nullptr});
    const std::string& text = m_firmwareText;
    std::vector<std::uint8_t> out;
    out.push_back(static_cast<std::uint8_t>(text.size()));
    std::uint8_t sum = 0;
    for (char c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    }
    out.push_back(sum);
    if (!fault)
        return {out, false};
    switch (fault->kind) {
    case FaultKind::Silence:
        return {};
    case FaultKind::Nak: {
        // Keeps the length byte and `at` text bytes (5 by default, at most the whole text), then
        // sends NAK in place of the rest.
        const int at = std::clamp(fault->at >= 0 ? fault->at : 5, 0, static_cast<int>(text.size()));
        out.resize(static_cast<std::size_t>(1 + at));
        out.push_back(kNak);
        return {out, false};
    }
    case FaultKind::WrongFirstByte:
        return {{0x00}, false}; // an empty version text
    case FaultKind::WrongSum:
        // The check byte is raised by one and wraps at 8 bits.
        out.back() = static_cast<std::uint8_t>(out.back() + 1);
        return {out, false};
    case FaultKind::HangUp:
        // By default the reply is cut to half its full length, length and check bytes included.
        return cut(out, fault->at, static_cast<int>(out.size()) / 2);
    // These kinds leave the version answer healthy.
    case FaultKind::NoCompletion:
    case FaultKind::LostWrite:
        break;
    }
    return {out, false};
}

// The healthy answer is ACK, count memory bytes and their 16-bit sum, high byte first. A range
// past memory gets a lone NAK before any fault applies, but the exchange is still logged as
// faulted when a fault matched.
Reply SimPager::answerRead(int address, int count, Fault* fault) {
    m_exchanges.push_back({Exchange::Read, address, count, fault != nullptr});
    if (address + count > kMemorySize)
        return {{kNak}, false};
    std::vector<std::uint8_t> out{kAck};
    const auto* data = m_memory.data() + address;
    out.insert(out.end(), data, data + count);
    appendSum16(out, data, count);
    if (!fault)
        return {out, false};
    switch (fault->kind) {
    case FaultKind::Silence:
        return {};
    case FaultKind::Nak:
        return {{kNak}, false};
    case FaultKind::WrongFirstByte:
        return {{kNonsense}, false};
    case FaultKind::WrongSum:
        // Only the low sum byte changes; it wraps at 8 bits.
        out.back() = static_cast<std::uint8_t>(out.back() + 1);
        return {out, false};
    case FaultKind::HangUp:
        // The default keeps ACK and half the data bytes: count 16 keeps 9 bytes.
        return cut(out, fault->at, 1 + count / 2);
    case FaultKind::NoCompletion:
    case FaultKind::LostWrite:
        break;
    }
    return {out, false};
}

// Faults that reject the frame answer before it is checked. HangUp (when its position lies beyond
// the frame) and LostWrite go on to the normal check and store.
Reply SimPager::answerWrite(int address, int count, Fault* fault) {
    m_exchanges.push_back({Exchange::Write, address, count, fault != nullptr});
    if (fault) {
        switch (fault->kind) {
        case FaultKind::Silence:
            return {};
        case FaultKind::Nak:
        case FaultKind::WrongSum: // the pager finds the frame corrupted
            return {{kNak}, false};
        case FaultKind::WrongFirstByte:
            return {{kNonsense}, false};
        case FaultKind::NoCompletion:
            return {{kAck}, false};
        case FaultKind::HangUp:
        case FaultKind::LostWrite:
            break; // the frame got through after all
        }
    }
    // Sums the received data bytes and compares the result with the frame's last two bytes, high
    // byte first. A mismatch or a range past memory gets NAK and stores nothing.
    const std::uint8_t* data = m_input.data() + 5;
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    const auto hi = m_input[static_cast<std::size_t>(count) + 5];
    const auto lo = m_input[static_cast<std::size_t>(count) + 6];
    if (address + count > kMemorySize || hi != static_cast<std::uint8_t>(sum >> 8) ||
        lo != static_cast<std::uint8_t>(sum))
        return {{kNak}, false};
    int stored = count;
    if (fault && fault->kind == FaultKind::LostWrite)
        stored = std::clamp(fault->at, 0, count); // the pager says it stored everything
    std::copy(data, data + stored, m_memory.begin() + address);
    // Success is ACK followed by the completion byte, which is 0x06 unless setCompletionByte()
    // changed it.
    return {{kAck, m_completion}, false};
}

Reply SimPager::answerReset(Fault* fault) {
    m_exchanges.push_back({Exchange::Reset, 0, 0, fault != nullptr});
    // The counter advances on every call, faulted or not, so a faulted reset uses up one entry of
    // the answer list.
    const std::size_t call = m_resetCalls++;
    if (fault) {
        switch (fault->kind) {
        case FaultKind::Silence:
            return {};
        case FaultKind::Nak:
            return {{kNak}, false};
        case FaultKind::WrongFirstByte:
            return {{kNonsense}, false};
        case FaultKind::HangUp:
            return {{}, true};
        case FaultKind::WrongSum:
        case FaultKind::NoCompletion:
        case FaultKind::LostWrite:
            break;
        }
    }
    // Entries are answered in order; an empty entry means silence, and ACK follows once the list
    // is used up.
    if (call < m_resetAnswers.size())
        return {m_resetAnswers[call], false};
    return {{kAck}, false};
}

} // namespace tarnholm::sim
