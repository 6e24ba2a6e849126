#include "PagerSequences.h"

#include "codeplug/Encodings.h"
#include "codeplug/Synth.h"
#include "files/BandCheck.h"
#include "files/DefaultCodeplug.h"
#include "patches/Patches.h"

#include <algorithm>
#include <cstring>

namespace tarnholm {

namespace {

namespace msg {
const char* const ProtocolError = "*** Protocol Error ***\n\nNo line-echo detected!  Check\n"
                                  "hard-contact port is properly setup\nand connected.";
const char* const FirmwareNotSupported =
    "PPS not support this firmware version, please\ncontact service center for further information";
const char* const ReadingFail = "Reading Fail";
const char* const ProgrammingFail = "Programming Fail";
const char* const ProgramingFail =
    "Programing Fail"; // the pager tool's spelling for write failures
const char* const LaterPpsRead =
    "This pager has been programmed with a later\nPPS version. It cannot be read by this PPS.";
const char* const LaterPpsProgram =
    "This pager has been programmed with a later\nPPS version. It cannot be program by this PPS.";
const char* const LaterPatchRead =
    "This pager has been programmed with a later\nPatch version. It cannot be read by this PPS.";
const char* const LaterPatchProgram =
    "This pager has been programmed with a later\nPatch version. It cannot be program by this PPS.";
const char* const Flex = "Pager ID is FLEX, PPS is not support";
const char* const PagerIdError = "PAGER ID ERROR, Please Program Pager again.";
const char* const CodeplugDataError = "Codeplug Data Error, Please Programming Pager again";
const char* const EepromEmpty = "EEPROM empty";
const char* const EepromHeader = "EEPROM Data Error, Please Update Codeplug.";
const char* const PagerDataError = "Data Error, Please Update Pager Codeplug";
const char* const SerialError = "Serail Number Error, Please Read Pager or Load Codeplug again.";
const char* const FatError = "FAT data Error,Please Read Pager or Load Codeplug again";
const char* const DataError = "Data Error,Please Read Pager or Load Codeplug again";
const char* const Read = "Codeplug  has  been  Read!";
const char* const Programmed = "Codeplug  Programmed  Successfully!";
} // namespace msg

constexpr int kStepPauseMs = 100;
constexpr u16 kPagerIdAddress = 0x020C;
constexpr u16 kConsistencyAddress = 0x002E;
constexpr u16 kBandAddress = 0x01EC;
constexpr u16 kSignatureAddress = 0x0200;
constexpr u16 kHeaderAddress = 0x0205;
constexpr u16 kSerialAddress = 0x01ED;
constexpr u16 kSynthConfigAddress = 0x000A;

// Remembers the gauge so the reset step can move it on by one.
class Gauge {
public:
    explicit Gauge(Progress& p) : m_progress(p) {}
    void set(int v) {
        m_value = v;
        m_progress.setValue(v);
    }
    void zero() { set(0); }
    int value() const { return m_value; }

private:
    Progress& m_progress;
    int m_value = 0;
};

// Forwards to the session's gauge and remembers the last value the transfers set.
class TrackingProgress : public Progress {
public:
    explicit TrackingProgress(Gauge& g) : m_gauge(g) {}
    void setValue(int percent) override { m_gauge.set(percent); }

private:
    Gauge& m_gauge;
};

enum class Handshake { Done, Ended };

class Sequence {
public:
    Sequence(PagerSession& s, bool programming)
        : s(s), programming(programming), gauge(s.progress), tracker(gauge) {}

    PagerSession& s;
    bool programming;
    Gauge gauge;
    TrackingProgress tracker;

    void pause(int ms = kStepPauseMs) { s.clock.sleepMs(ms); }
    void plain(const char* text) { s.prompter.show(MessageBox::plain(text)); }
    void error(const char* text) { s.prompter.show(MessageBox::error(text)); }
    void warning(const char* text) {
        s.prompter.show(MessageBox::captioned("Warning", text, BoxIcon::None, BoxButtons::Ok));
    }
    void information(const char* text) {
        s.prompter.show(MessageBox::captioned("Information", text, BoxIcon::None, BoxButtons::Ok));
    }
    bool protocolRetry() {
        const Answer a = s.prompter.show(MessageBox::captioned(
            "Warning", msg::ProtocolError, BoxIcon::None, BoxButtons::RetryCancel));
        return a == Answer::Retry;
    }
    LinkResult read(u16 address, int count, ProgressMode mode = ProgressMode::None) {
        return ReadBlock(s.port, s.clock, s.link, tracker, address, count, mode);
    }
    LinkResult write(u16 address, int count, ProgressMode mode = ProgressMode::None,
                     int piece = 0) {
        return WriteBlock(s.port, s.clock, s.link, tracker, address, count, mode, piece);
    }
    const u8* rx() const { return s.link.rxBuffer.data(); }
    EditorState& state() { return s.editor.state(); }
    CodeplugImage& image() { return s.editor.image(); }

    // Steps 2 and 3 of both operations: version query and stamp read, with Retry/Cancel.
    // Returns the stamp result, or nullopt when the operation ended.
    std::optional<LinkResult> handshake() {
        for (;;) {
            const LinkResult v = QueryVersion(s.port, s.clock, s.link);
            if (v == LinkResult::Nak) {
                plain(msg::FirmwareNotSupported);
                return std::nullopt;
            }
            if (v != LinkResult::Success) {
                if (protocolRetry())
                    continue;
                return std::nullopt;
            }
            if (programming && !s.editor.confirmLedFlashStayOn(state().firmwareVersion))
                return std::nullopt;
            pause();
            const LinkResult r = ReadStamp(s.port, s.clock, s.link);
            if (r == LinkResult::NoAnswer) {
                if (protocolRetry())
                    continue;
                return std::nullopt;
            }
            return r;
        }
    }

    // Steps 1-3 of both operations: re-open the port, handshake, stamp. False when the operation
    // ended (with its one message, or none after Cancel or a refused port).
    bool openAndIdentify() {
        if (s.reopen && !s.reopen())
            return false;
        const std::optional<LinkResult> stamp = handshake();
        if (!stamp)
            return false;
        if (*stamp != LinkResult::Success) {
            error(programming ? msg::ProgrammingFail : msg::ReadingFail);
            return false;
        }
        return !refusedByStamp();
    }

    // A pager stamp later than ours: the label shows the pager's stamp while the warning is open.
    bool refusedByStamp() {
        if (state().ownStamp >= state().pagerStampValue)
            return false;
        const std::string previous = state().codeplugVersionLabel;
        state().codeplugVersionLabel = state().pagerStamp;
        warning(programming ? msg::LaterPpsProgram : msg::LaterPpsRead);
        state().codeplugVersionLabel = previous;
        return true;
    }
};

u16 invertedSumOf(const u8* data, int count) {
    return invertedSum16(data, count);
}

u8 invertedSum8(const u8* data, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    return static_cast<u8>(~sum & 0xFF);
}

} // namespace

std::vector<Chunk> buildChunkTable(int start, int length) {
    std::vector<Chunk> chunks;
    for (int done = 0; done < length; done += 255)
        chunks.push_back({start + done, std::min(255, length - done)});
    return chunks;
}

bool patchTooNewForRead(int fw, int pv) {
    return fw >= 10101 && ((fw > 10204 && pv > 5) || (fw <= 10204 && pv >= 4));
}

bool patchTooNewForProgram(int fw, int pv) {
    return fw >= 10101 && ((fw > 10204 && pv > 5) || (fw <= 10204 && pv > 3));
}

bool serialDigitsOrCapitals(const u8* ten) {
    return std::all_of(ten, ten + 10,
                       [](u8 c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); });
}

bool serialAlphanumeric(const u8* ten) {
    return std::all_of(ten, ten + 10, [](u8 c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

SequenceOutcome ReadPager(PagerSession& session) {
    Sequence q(session, false);
    SequenceOutcome out;
    if (!q.openAndIdentify())
        return out;

    // Pager ID.
    q.pause();
    if (q.read(kPagerIdAddress, 2) != LinkResult::Success) {
        q.error(msg::ReadingFail);
        return out;
    }
    if (q.rx()[0] != static_cast<u8>(~q.rx()[1])) {
        q.plain(msg::PagerIdError);
        return out;
    }
    if (q.rx()[0] == 0xF0) {
        q.plain(msg::Flex);
        return out;
    }

    // Consistency byte.
    q.pause();
    if (q.read(kConsistencyAddress, 1) != LinkResult::Success) {
        q.error(msg::ReadingFail);
        return out;
    }
    if (q.rx()[0] != 0x00) {
        q.plain(msg::CodeplugDataError);
        return out;
    }

    // Band.
    q.pause();
    std::optional<u8> band;
    if (q.read(kBandAddress, 1) == LinkResult::Success)
        band = q.rx()[0];
    if (!bandCheckRead(band, q.state(), session.prompter))
        return out;

    // Signature.
    q.pause();
    if (q.read(kSignatureAddress, 5) != LinkResult::Success) {
        q.error(msg::ReadingFail);
        return out;
    }
    if (std::memcmp(q.rx(), "PATCH", 5) != 0) {
        q.plain(msg::EepromEmpty);
        return out;
    }

    // Data header and trailer.
    q.pause();
    if (q.read(kHeaderAddress, 7) != LinkResult::Success) {
        q.error(msg::ReadingFail);
        return out;
    }
    std::array<u8, 7> header{};
    std::copy(q.rx(), q.rx() + 7, header.begin());
    const int start = header[0] * 256 + header[1];
    const int length = header[2] * 256 + header[3];
    // A header that points outside the codeplug cannot be a valid one, whatever its check byte
    // says; taking it would copy the data block past the end of the image.
    if (header[6] != invertedSum8(header.data(), 6) || length < 3 || start < 524 ||
        start + length > kImageSize) {
        q.plain(msg::EepromHeader);
        return out;
    }
    if (q.read(static_cast<u16>(start + length - 3), 3) != LinkResult::Success) {
        q.error(msg::ReadingFail);
        return out;
    }
    const int patchVersion = q.rx()[0];
    if (patchTooNewForRead(q.state().firmwareVersion, patchVersion)) {
        q.warning(msg::LaterPatchRead);
        return out;
    }
    session.link.progressTotal = length + 511;

    // Block 0 and block 1 land in the staging copy.
    std::array<u8, 511> staging{};
    q.pause();
    session.port.purge();
    if (q.read(0x0000, 256, ProgressMode::Block0) != LinkResult::Success) {
        q.error(msg::ReadingFail);
        q.gauge.zero();
        return out;
    }
    if (invertedSumOf(q.rx(), 254) != ((q.rx()[254] << 8) | q.rx()[255])) {
        q.plain(msg::PagerDataError);
        q.gauge.zero();
        return out;
    }
    std::copy(q.rx(), q.rx() + 256, staging.begin());

    session.port.purge();
    if (q.read(0x0100, 255, ProgressMode::Block1) != LinkResult::Success) {
        q.error(msg::ReadingFail);
        q.gauge.zero();
        return out;
    }
    if (invertedSumOf(q.rx(), 253) != ((q.rx()[253] << 8) | q.rx()[254])) {
        q.plain(msg::PagerDataError);
        q.gauge.zero();
        return out;
    }
    std::copy(q.rx(), q.rx() + 255, staging.begin() + 256);

    if (!serialDigitsOrCapitals(staging.data() + off::SerialNumber)) {
        q.plain(msg::SerialError);
        q.gauge.zero();
        return out;
    }

    // Data block.
    q.pause();
    if (q.read(static_cast<u16>(start), length, ProgressMode::DataBlock) != LinkResult::Success) {
        q.error(msg::ReadingFail);
        q.gauge.zero();
        return out;
    }
    if (invertedSumOf(q.rx(), length - 2) != ((q.rx()[length - 2] << 8) | q.rx()[length - 1])) {
        q.plain(msg::PagerDataError);
        q.gauge.zero();
        return out;
    }

    // Every check passed: the pager's codeplug replaces the image.
    q.pause();
    EditorState& st = q.state();
    st.codeplugVersionLabel = stampTextOf(staging.data() + off::CodeplugStamp);
    q.information(msg::Read);

    CodeplugImage& image = q.image();
    std::copy(staging.begin(), staging.end(), image.data());
    st.patchVersion = patchVersion;
    st.codeplugFirmwareVersion = st.firmwareVersion;
    changeLedScale(image, st.firmwareVersion >= 10201);
    st.newScale = image.newScale();
    std::memcpy(image.data() + off::DataHeader, "PATCH", 5);
    std::copy(header.begin(), header.end(), image.data() + off::FatEntry);
    std::copy(q.rx(), q.rx() + length, image.data() + start);
    st.bandClass = st.lastFoundBandClass;
    st.subBand = st.lastFoundSubBand;
    st.saveEnabled = true;
    st.programEnabled = true;
    st.oorTimerRuleRan = false;
    // The PLL item follows the pager's own bytes even when the second page is showing (only the
    // first page's display selects it), so a save after this read picks the right decoder table.
    st.pllItem = normalizeSynth(image, st.bandClass, st.subBand, st.synth);
    session.editor.refreshPage(st.activePage);
    q.gauge.zero();
    out.success = true;
    out.imageChanged = true;
    return out;
}

SequenceOutcome ProgramPager(PagerSession& session) {
    Sequence q(session, true);
    SequenceOutcome out;
    CodeplugImage& image = q.image();
    EditorState& st = q.state();

    if (!serialDigitsOrCapitals(image.data() + off::SerialNumber)) {
        q.plain(msg::SerialError);
        return out;
    }
    if (!q.openAndIdentify())
        return out;

    // Prepare the image: own stamp, the bit the pagers expect in byte 26, complete from the editor.
    out.imageChanged = true;
    image.setBit(26, 2, true);
    image.setCodeplugStamp(kOwnStamp);
    q.pause();
    session.editor.completeImage(image.pllType() == 2);

    // Pager ID (no pause).
    if (q.read(kPagerIdAddress, 2) != LinkResult::Success) {
        q.error(msg::ProgrammingFail);
        return out;
    }
    const u8 id = q.rx()[0];
    const u8 complement = q.rx()[1];
    const bool idAgrees = id == static_cast<u8>(~complement);
    if (id == 0xF0 && idAgrees) {
        q.plain(msg::Flex);
        return out;
    }
    const bool idRepairPending = !idAgrees;

    // Consistency byte; a pager whose codeplug is not consistent skips the band, patch and serial
    // checks so that it can be programmed back into shape.
    q.pause();
    if (q.read(kConsistencyAddress, 1) != LinkResult::Success) {
        q.error(msg::ProgrammingFail);
        return out;
    }
    if (q.rx()[0] == 0x00) {
        q.pause();
        std::optional<u8> band;
        if (q.read(kBandAddress, 1) == LinkResult::Success)
            band = q.rx()[0];
        if (!bandCheckProgram(band, st, session.prompter))
            return out;

        q.pause(200);
        if (q.read(kSignatureAddress, 12) != LinkResult::Success) {
            q.error(msg::ProgrammingFail);
            return out;
        }
        std::array<u8, 12> head{};
        std::copy(q.rx(), q.rx() + 12, head.begin());
        if (std::memcmp(head.data(), "PATCH", 5) == 0 &&
            head[11] == invertedSum8(head.data() + 5, 6)) {
            const int pStart = head[5] * 256 + head[6];
            const int pLength = head[7] * 256 + head[8];
            const int trailer = pStart + pLength - 3;
            if (trailer >= 0 && trailer <= 0xFFFF) {
                if (q.read(static_cast<u16>(trailer), 3) != LinkResult::Success) {
                    q.error(msg::ProgrammingFail);
                    return out;
                }
                if (patchTooNewForProgram(st.firmwareVersion, q.rx()[0])) {
                    q.warning(msg::LaterPatchProgram);
                    return out;
                }
            }
        }

        q.pause();
        if (q.read(kSerialAddress, 10) != LinkResult::Success) {
            q.error(msg::ProgramingFail);
            return out;
        }
        if (serialAlphanumeric(q.rx()))
            std::copy(q.rx(), q.rx() + 10, image.data() + off::SerialNumber);
    }

    q.pause();
    if (const std::optional<MessageBox> missing = missingPatchBox(st.firmwareVersion)) {
        session.prompter.show(*missing);
        return out;
    }
    if (!installPatch(image, st.firmwareVersion))
        return out;

    // Data area as installed.
    const int start = image.dataStart();
    const int length = image.dataLength();
    session.link.progressTotal = length + 511;
    if (!image.fatEntryValid()) {
        q.plain(msg::FatError);
        return out;
    }
    if (!image.dataChecksumValid()) {
        q.plain(msg::DataError);
        return out;
    }
    const int sequencePatchVersion = image.patchVersion();
    const std::vector<Chunk> chunks = buildChunkTable(start, length);

    q.pause();
    restoreDefaultRanges(image);
    const bool newScale = st.firmwareVersion >= 10201;
    if (image.newScale() != newScale) {
        changeLedScale(image, newScale);
        session.editor.showStandbyLed();
    }
    st.newScale = newScale;

    // The connected pager's own synthesizer configuration decides the divider words. Without it
    // the words would be computed for whatever the failed read left in the buffer, so a failed
    // read ends the run like every other failed read of this operation.
    if (q.read(kSynthConfigAddress, 2) != LinkResult::Success) {
        q.error(msg::ProgrammingFail);
        return out;
    }
    PagerConfigCopy pagerConfig{q.rx()[0], q.rx()[1], 0};
    if (q.read(kBandAddress, 1) != LinkResult::Success) {
        q.error(msg::ProgrammingFail);
        return out;
    }
    pagerConfig.band = q.rx()[0];
    {
        SynthParams params = st.synth;
        decodeSynthConfig(image, st.bandClass, params);
        reencodeForPager(image, pagerConfig, st.bandClass, st.subBand, params);
    }

    session.port.purge();
    session.editor.checkOorTimerForFirmware(st.firmwareVersion, st.patchVersion);
    image.setFirmwareStamp(st.codeplugFirmwareVersion);
    session.clock.letEventsRun();

    // Block 0.
    image.storeConfigChecksum();
    std::copy(image.data(), image.data() + 256, session.link.txBuffer.begin());
    if (q.write(0x0000, 256, ProgressMode::Block0) != LinkResult::Success) {
        q.error(msg::ProgramingFail);
        q.gauge.zero();
        return out;
    }

    // Block 1.
    session.port.purge();
    session.clock.letEventsRun();
    image.storeAlertChecksum();
    std::copy(image.data() + 256, image.data() + 511, session.link.txBuffer.begin());
    if (q.write(0x0100, 255, ProgressMode::Block1) != LinkResult::Success) {
        q.error(msg::ProgramingFail);
        q.gauge.zero();
        return out;
    }

    // Signature and header.
    q.pause();
    std::copy(image.data() + 512, image.data() + 524, session.link.txBuffer.begin());
    if (q.write(0x0200, 12) != LinkResult::Success) {
        q.error(msg::ProgramingFail);
        q.gauge.zero();
        return out;
    }

    // Data block, piece by piece.
    q.pause();
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const Chunk& c = chunks[k];
        std::copy(image.data() + c.address, image.data() + c.address + c.length,
                  session.link.txBuffer.begin());
        if (q.write(static_cast<u16>(c.address), c.length, ProgressMode::DataBlock, int(k)) !=
            LinkResult::Success) {
            q.error(msg::ProgramingFail);
            q.gauge.zero();
            return out;
        }
    }

    q.pause();
    if (idRepairPending) {
        session.link.txBuffer[0] = 0x0F;
        session.link.txBuffer[1] = 0xF0;
        if (q.write(kPagerIdAddress, 2) != LinkResult::Success) {
            q.error(msg::ProgramingFail);
            q.gauge.zero();
            return out;
        }
        q.pause();
    }

    // Reset: up to three calls until the pager acknowledges.
    LinkResult reset = LinkResult::Failed;
    for (int attempt = 0; attempt < 3 && reset != LinkResult::Success; ++attempt)
        reset = SendCommand(session.port, session.clock, session.prompter);
    if (reset == LinkResult::Failed) {
        q.error(msg::ProgrammingFail);
        q.gauge.zero();
        return out;
    }
    q.gauge.set(q.gauge.value() + 1);

    q.pause();
    q.pause(1500);
    st.codeplugVersionLabel = kOwnStamp;
    q.information(msg::Programmed);
    st.patchVersion = sequencePatchVersion;
    if (st.autoIncDec)
        session.editor.advanceCapcodes();
    session.editor.programFinished();
    q.gauge.zero();
    out.success = true;
    return out;
}

} // namespace tarnholm
