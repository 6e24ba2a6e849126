#include "PagerSequences.h"

#include "codeplug/BandCheck.h"
#include "codeplug/DefaultCodeplug.h"
#include "codeplug/Encodings.h"
#include "codeplug/FieldRules.h"
#include "codeplug/Synth.h"
#include "codeplug/TransferLayout.h"
#include "patches/Patches.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tarnholm {

const char* const kStoppedUntouched = "The operation was stopped. The pager was not changed.";
const char* const kPartlyWritten =
    "The pager now holds a partly written codeplug. Program it again before using it.";
const char* const kResetUnconfirmed =
    "The pager did not confirm its restart. Switch it off and on again before using it.";

const char* const kVerifyReadFailed =
    "Verify Fail: the written codeplug could not be read back from the pager.";

std::string firmwareTooOldText(int firmwareVersion) {
    return "This pager's firmware version " + std::to_string(firmwareVersion) +
           " is older than 10101: this program has no patch for it and cannot program it. The "
           "pager was not changed.";
}

std::string verifyMismatchText(const char* block, int address) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Verify Fail: %s read back from the pager differs from what was written, "
                  "first at address 0x%04X.",
                  block, static_cast<unsigned>(address));
    return text;
}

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
// A pager drops a command it has received only in part after this long without a byte.
constexpr int kPagerIdleResetMs = 1200;
constexpr u16 kPagerIdAddress = 0x020C;
constexpr u16 kConsistencyAddress = 0x002E;
constexpr u16 kBandAddress = 0x01EC;
constexpr u16 kSignatureAddress = layout::kHeader.address;
constexpr u16 kHeaderAddress = 0x0205;
constexpr u16 kSerialAddress = 0x01ED;
constexpr u16 kSynthConfigAddress = 0x000A;

// Remembers the gauge so the reset step can move it on by one, and so the end of an operation
// can put it back to 0 whatever step it ended in.
class Gauge : public Progress {
public:
    explicit Gauge(Progress& p) : m_progress(p) {}
    void setValue(int v) override {
        m_value = v;
        m_progress.setValue(v);
    }
    void zero() { setValue(0); }
    int value() const { return m_value; }

private:
    Progress& m_progress;
    int m_value = 0;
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

// What both operations share: the session, the outcome being built, the message helpers and the
// one place where a stop, a failure after the first write and the gauge are dealt with.
class Sequence {
public:
    Sequence(const PagerJob& job, PagerSession& s, bool programming)
        : job(job), s(s), programming(programming), verify(job.verifyAfterWrite),
          gauge(s.progress) {
        out.image = job.image;
        out.data = job.data;
    }
    // Whatever step the operation ended in, the gauge goes back to 0.
    ~Sequence() {
        if (gauge.value() != 0)
            gauge.zero();
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    const PagerJob& job;
    PagerSession& s;
    bool programming;
    bool verify;
    Gauge gauge;
    PagerOutcome out;

    CodeplugImage& image() { return out.image; }
    PagerData& data() { return out.data; }
    const u8* rx() const { return s.link.rxBuffer.data(); }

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
        return ReadBlock(s.port, s.clock, s.link, gauge, address, count, mode);
    }
    // The pager counts as changed from the first byte of a write on: a pager that dropped the
    // line half-way through the frame, or whose answer never came, may hold part of it.
    LinkResult write(u16 address, int count, ProgressMode mode = ProgressMode::None,
                     int piece = 0) {
        out.pagerTouched = true;
        return WriteBlock(s.port, s.clock, s.link, gauge, address, count, mode, piece);
    }

    // The operation was asked to stop: say what state the pager is in.
    bool stopped() {
        out.stopped = true;
        if (out.allWritten) {
            resetUnconfirmed();
        } else if (out.pagerTouched) {
            // The write was cut off in the middle of a frame: the pager still waits for the rest
            // and would take the next program's first command for it. Keeping the line quiet lets
            // it drop the frame, so the pager can be programmed again at once.
            s.clock.holdMs(kPagerIdleResetMs);
            partlyWritten();
        } else {
            plain(kStoppedUntouched);
        }
        return false;
    }
    void partlyWritten() {
        out.partlyWritten = true;
        warning(kPartlyWritten);
    }
    void resetUnconfirmed() {
        out.resetConfirmed = false;
        warning(kResetUnconfirmed);
    }
    void showVersionLabel() {
        if (s.showVersionLabel)
            s.showVersionLabel(data().codeplugVersionLabel);
    }
    // The one check after every exchange: true on success; otherwise the stop message, or the
    // step's own box (then, once the pager holds part of the new codeplug, the partial-write
    // warning).
    bool ok(LinkResult r, const char* errorText) {
        if (r == LinkResult::Success)
            return true;
        if (r == LinkResult::Stopped)
            return stopped();
        error(errorText);
        if (out.pagerTouched)
            partlyWritten();
        return false;
    }
    // The pager's band byte for the band check, which has its own message for a failed read.
    // False only when the operation was stopped.
    bool readBandByte() {
        const LinkResult r = read(kBandAddress, 1);
        if (r == LinkResult::Stopped)
            return stopped();
        if (r == LinkResult::Success)
            out.bandByte = rx()[0];
        return true;
    }

    // What the exchanges learnt goes into the outcome's data, as the window shows it.
    void takeVersion() {
        out.firmwareText = s.link.learnt.firmwareText;
        out.firmwareVersion = s.link.learnt.firmwareVersion;
        data().firmwareVersionText = s.link.learnt.firmwareText;
        data().firmwareVersion = s.link.learnt.firmwareVersion;
    }
    void takeStamp() {
        out.pagerStamp = s.link.learnt.stamp;
        data().pagerStamp = s.link.learnt.stamp;
        data().pagerStampValue = s.link.learnt.stampValue;
        data().ownStamp = s.link.learnt.ownStamp;
    }

    // The version query and stamp read, with Retry/Cancel. Returns the stamp result, or nullopt
    // when the operation ended.
    std::optional<LinkResult> handshake() {
        for (;;) {
            const LinkResult v = QueryVersion(s.port, s.clock, s.link);
            if (v == LinkResult::Success)
                takeVersion();
            if (v == LinkResult::Stopped) {
                stopped();
                return std::nullopt;
            }
            if (v == LinkResult::Nak) {
                plain(msg::FirmwareNotSupported);
                return std::nullopt;
            }
            if (v != LinkResult::Success) {
                if (protocolRetry())
                    continue;
                return std::nullopt;
            }
            if (programming) {
                if (const auto question = ledFlashStayOnQuestion(image(), data().firmwareVersion))
                    if (s.prompter.show(*question) != Answer::Yes)
                        return std::nullopt;
            }
            pause();
            const LinkResult r = ReadStamp(s.port, s.clock, s.link);
            if (r == LinkResult::Success)
                takeStamp();
            if (r == LinkResult::NoAnswer) {
                if (protocolRetry())
                    continue;
                return std::nullopt;
            }
            return r;
        }
    }

    // Re-open the port, handshake, stamp. False when the operation ended (with its one message,
    // or none after Cancel or a refused port).
    bool openAndIdentify() {
        if (s.reopen && !s.reopen())
            return false;
        const std::optional<LinkResult> stamp = handshake();
        if (!stamp)
            return false;
        if (!ok(*stamp, programming ? msg::ProgrammingFail : msg::ReadingFail))
            return false;
        return !refusedByStamp();
    }

    // A pager stamp later than ours: the caller shows the pager's stamp in the label while the
    // warning is open.
    bool refusedByStamp() {
        if (data().ownStamp >= data().pagerStampValue)
            return false;
        out.stampRefusal = StampRefusal{
            data().pagerStamp,
            MessageBox::captioned("Warning", programming ? msg::LaterPpsProgram : msg::LaterPpsRead,
                                  BoxIcon::None, BoxButtons::Ok)};
        return true;
    }
};

} // namespace

std::vector<Chunk> buildChunkTable(int start, int length) {
    std::vector<Chunk> chunks;
    for (int done = 0; done < length; done += layout::kPieceLength)
        chunks.push_back({start + done, std::min(layout::kPieceLength, length - done)});
    return chunks;
}

bool patchTooNewForRead(int fw, int pv) {
    return fw >= 10101 && ((fw > 10204 && pv > 5) || (fw <= 10204 && pv >= 4));
}

bool patchTooNewForProgram(int fw, int pv) {
    return fw >= 10101 && ((fw > 10204 && pv > 5) || (fw <= 10204 && pv > 3));
}

bool dataBlockIntact(const u8* block, int length) {
    if (length < 3)
        return false;
    return invertedSumOf(block, length - 2) == ((block[length - 2] << 8) | block[length - 1]);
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

// ---------------------------------------------------------------------------------------------
// Read Pager

namespace {

// Block 0 and block 1 as read, before every check has passed.
using Staging = std::array<u8, layout::kBlocksLength>;

// What the identity steps of a read found: the data header and where the data block lies.
struct ReadPlan {
    std::array<u8, 7> header{};
    int start = 0;
    int length = 0;
    int patchVersion = 0;
};

// Pager ID, consistency byte, band, signature, data header and trailer.
std::optional<ReadPlan> checkPagerForRead(Sequence& q) {
    q.pause();
    if (!q.ok(q.read(kPagerIdAddress, 2), msg::ReadingFail))
        return std::nullopt;
    if (q.rx()[0] != static_cast<u8>(~q.rx()[1])) {
        q.plain(msg::PagerIdError);
        return std::nullopt;
    }
    if (q.rx()[0] == 0xF0) {
        q.plain(msg::Flex);
        return std::nullopt;
    }

    q.pause();
    if (!q.ok(q.read(kConsistencyAddress, 1), msg::ReadingFail))
        return std::nullopt;
    if (q.rx()[0] != 0x00) {
        q.plain(msg::CodeplugDataError);
        return std::nullopt;
    }

    q.pause();
    if (!q.readBandByte() || !bandCheckRead(q.out.bandByte, q.data(), q.s.prompter))
        return std::nullopt;

    q.pause();
    if (!q.ok(q.read(kSignatureAddress, 5), msg::ReadingFail))
        return std::nullopt;
    if (std::memcmp(q.rx(), "PATCH", 5) != 0) {
        q.plain(msg::EepromEmpty);
        return std::nullopt;
    }

    q.pause();
    if (!q.ok(q.read(kHeaderAddress, 7), msg::ReadingFail))
        return std::nullopt;
    ReadPlan plan;
    std::copy(q.rx(), q.rx() + 7, plan.header.begin());
    plan.start = plan.header[0] * 256 + plan.header[1];
    plan.length = plan.header[2] * 256 + plan.header[3];
    // A header that points outside the codeplug cannot be a valid one, whatever its check byte
    // says; taking it would copy the data block past the end of the image.
    if (plan.header[6] != invertedSum8(plan.header.data(), 6) || plan.length < 3 ||
        plan.start < layout::kDataStartMin || plan.start + plan.length > kImageSize) {
        q.plain(msg::EepromHeader);
        return std::nullopt;
    }
    if (!q.ok(q.read(static_cast<u16>(plan.start + plan.length - 3), 3), msg::ReadingFail))
        return std::nullopt;
    plan.patchVersion = q.rx()[0];
    if (patchTooNewForRead(q.data().firmwareVersion, plan.patchVersion)) {
        q.warning(msg::LaterPatchRead);
        return std::nullopt;
    }
    return plan;
}

// Block 0 and block 1 into the staging copy, each checked by its stored inverted sum.
bool readBlocks(Sequence& q, Staging& staging) {
    q.pause();
    const struct {
        layout::Region region;
        ProgressMode mode;
    } blocks[] = {{layout::kBlock0, ProgressMode::Block0}, {layout::kBlock1, ProgressMode::Block1}};
    for (const auto& [block, mode] : blocks) {
        const int n = block.length;
        q.s.port.purge();
        if (!q.ok(q.read(u16(block.address), n, mode), msg::ReadingFail))
            return false;
        if (invertedSumOf(q.rx(), n - 2) != ((q.rx()[n - 2] << 8) | q.rx()[n - 1])) {
            q.plain(msg::PagerDataError);
            return false;
        }
        std::copy(q.rx(), q.rx() + n, staging.begin() + block.address);
    }

    if (!serialDigitsOrCapitals(staging.data() + off::SerialNumber)) {
        q.plain(msg::SerialError);
        return false;
    }
    return true;
}

// The data block, left in the receive buffer.
bool readDataBlock(Sequence& q, const ReadPlan& plan) {
    q.pause();
    if (!q.ok(q.read(static_cast<u16>(plan.start), plan.length, ProgressMode::DataBlock),
              msg::ReadingFail))
        return false;
    const int n = plan.length;
    if (invertedSumOf(q.rx(), n - 2) != ((q.rx()[n - 2] << 8) | q.rx()[n - 1])) {
        q.plain(msg::PagerDataError);
        return false;
    }
    return true;
}

// Every check passed: the pager's codeplug replaces the image.
void takeCodeplug(Sequence& q, const ReadPlan& plan, const Staging& staging) {
    q.pause();
    PagerData& st = q.data();
    st.codeplugVersionLabel = stampTextOf(staging.data() + off::CodeplugStamp);
    q.showVersionLabel();
    q.information(msg::Read);

    CodeplugImage& image = q.image();
    std::copy(staging.begin(), staging.end(), image.data());
    st.patchVersion = plan.patchVersion;
    st.codeplugFirmwareVersion = st.firmwareVersion;
    changeLedScale(image, st.firmwareVersion >= 10201);
    st.newScale = image.newScale();
    std::memcpy(image.data() + off::DataHeader, "PATCH", 5);
    std::copy(plan.header.begin(), plan.header.end(), image.data() + off::FatEntry);
    std::copy(q.rx(), q.rx() + plan.length, image.data() + plan.start);
    st.bandClass = st.lastFoundBandClass;
    st.subBand = st.lastFoundSubBand;
    st.saveEnabled = true;
    st.programEnabled = true;
    st.oorTimerRuleRan = false;
    // The PLL item follows the pager's own bytes whichever page is showing, so a save after
    // this read picks the right decoder table.
    st.pllItem = normalizeSynth(image, st.bandClass, st.subBand, st.synth);
    q.out.serialNumber = image.serialNumber();
    q.out.imageChanged = true;
    q.out.redisplayPage = true;
    q.out.success = true;
}

} // namespace

PagerOutcome ReadPager(const PagerJob& job, PagerSession& session) {
    Sequence q(job, session, false);
    if (!q.openAndIdentify())
        return std::move(q.out);
    const std::optional<ReadPlan> plan = checkPagerForRead(q);
    if (!plan)
        return std::move(q.out);
    session.link.progressTotal = layout::gaugeTotal(plan->length);
    Staging staging{};
    if (!readBlocks(q, staging) || !readDataBlock(q, *plan))
        return std::move(q.out);
    takeCodeplug(q, *plan, staging);
    return std::move(q.out);
}

// ---------------------------------------------------------------------------------------------
// Program Pager

namespace {

// Own stamp, the bit the pagers expect in byte 26, the computed parts completed.
void prepareImage(Sequence& q) {
    q.out.imageChanged = true;
    q.image().setBit(26, 2, true);
    q.image().setCodeplugStamp(kOwnStamp);
    q.pause();
    q.out.batteryTexts = completeImage(q.image(), q.image().pllType() == 2, q.s.prompter);
}

// The trailer of the pager's data block names a patch later than ours. That is only believed when
// the block it ends is whole (its inverted sum holds): a programming run of ours that was cut off
// after the header leaves the new header pointing at a block still partly old, and taking its
// bytes for a later patch would lock the pager out of every further attempt. A block that does not
// hold together is no patch at all, and programming writes a whole one. nullopt: the read failed.
std::optional<bool> patchIsWhole(Sequence& q, const std::array<u8, 12>& head) {
    const int start = head[5] * 256 + head[6];
    const int length = head[7] * 256 + head[8];
    if (length < 3 || length > wire::MaxReadCount || start + length > 0x10000)
        return false;
    q.pause();
    if (!q.ok(q.read(static_cast<u16>(start), length), msg::ProgrammingFail))
        return std::nullopt;
    return dataBlockIntact(q.rx(), length);
}

// Pager ID, consistency byte and, on a consistent pager, band, patch and serial number. Returns
// whether the ID must be rewritten after the data, or nullopt when the operation ended.
std::optional<bool> checkPagerForProgram(Sequence& q) {
    if (!q.ok(q.read(kPagerIdAddress, 2), msg::ProgrammingFail))
        return std::nullopt;
    const u8 id = q.rx()[0];
    const u8 complement = q.rx()[1];
    const bool idAgrees = id == static_cast<u8>(~complement);
    if (id == 0xF0 && idAgrees) {
        q.plain(msg::Flex);
        return std::nullopt;
    }

    // A pager whose codeplug is not consistent skips the band, patch and serial checks so that
    // it can be programmed back into shape.
    q.pause();
    if (!q.ok(q.read(kConsistencyAddress, 1), msg::ProgrammingFail))
        return std::nullopt;
    if (q.rx()[0] != 0x00)
        return !idAgrees;

    q.pause();
    if (!q.readBandByte() || !bandCheckProgram(q.out.bandByte, q.data(), q.s.prompter))
        return std::nullopt;

    q.pause(200);
    if (!q.ok(q.read(kSignatureAddress, 12), msg::ProgrammingFail))
        return std::nullopt;
    std::array<u8, 12> head{};
    std::copy(q.rx(), q.rx() + 12, head.begin());
    if (std::memcmp(head.data(), "PATCH", 5) == 0 && head[11] == invertedSum8(head.data() + 5, 6)) {
        const int trailer = head[5] * 256 + head[6] + head[7] * 256 + head[8] - 3;
        if (trailer >= 0 && trailer <= 0xFFFF) {
            if (!q.ok(q.read(static_cast<u16>(trailer), 3), msg::ProgrammingFail))
                return std::nullopt;
            if (patchTooNewForProgram(q.data().firmwareVersion, q.rx()[0])) {
                const std::optional<bool> real = patchIsWhole(q, head);
                if (!real)
                    return std::nullopt;
                if (*real) {
                    q.warning(msg::LaterPatchProgram);
                    return std::nullopt;
                }
            }
        }
    }

    q.pause();
    if (!q.ok(q.read(kSerialAddress, 10), msg::ProgramingFail))
        return std::nullopt;
    if (serialAlphanumeric(q.rx())) {
        std::copy(q.rx(), q.rx() + 10, q.image().data() + off::SerialNumber);
        q.out.serialNumber = q.image().serialNumber();
    }
    return !idAgrees;
}

// The patch for the pager's firmware, the data area checked, the default-restored ranges and
// NewScale. Returns the pieces of the data block, or nullopt when the operation ended.
std::optional<std::vector<Chunk>> installAndCheck(Sequence& q, int& sequencePatchVersion) {
    CodeplugImage& image = q.image();
    PagerData& st = q.data();
    q.pause();
    if (const std::optional<MessageBox> missing = missingPatchBox(st.firmwareVersion)) {
        q.s.prompter.show(*missing);
        return std::nullopt;
    }
    // Below the oldest patch the run ends; saying so beats ending without a word, which looks
    // as if the key had not been pressed.
    if (!installPatch(image, st.firmwareVersion)) {
        q.error(firmwareTooOldText(st.firmwareVersion).c_str());
        return std::nullopt;
    }

    const int start = image.dataStart();
    const int length = image.dataLength();
    q.s.link.progressTotal = layout::gaugeTotal(length);
    if (!image.fatEntryValid()) {
        q.plain(msg::FatError);
        return std::nullopt;
    }
    if (!image.dataChecksumValid()) {
        q.plain(msg::DataError);
        return std::nullopt;
    }
    sequencePatchVersion = image.patchVersion();

    q.pause();
    restoreDefaultRanges(image);
    const bool newScale = st.firmwareVersion >= 10201;
    if (image.newScale() != newScale) {
        changeLedScale(image, newScale);
        q.out.standbyLedChanged = true;
    }
    st.newScale = newScale;
    return buildChunkTable(start, length);
}

// The connected pager's own synthesizer configuration decides the divider words. Without it the
// words would be computed for whatever the failed read left in the buffer, so a failed read ends
// the run like every other failed read of this operation.
bool synthForPager(Sequence& q) {
    if (!q.ok(q.read(kSynthConfigAddress, 2), msg::ProgrammingFail))
        return false;
    PagerConfigCopy pagerConfig{q.rx()[0], q.rx()[1], 0};
    if (!q.ok(q.read(kBandAddress, 1), msg::ProgrammingFail))
        return false;
    pagerConfig.band = q.rx()[0];
    PagerData& st = q.data();
    SynthParams params = st.synth;
    decodeSynthConfig(q.image(), st.bandClass, params);
    reencodeForPager(q.image(), pagerConfig, st.bandClass, st.subBand, params);
    return true;
}

// The out-of-range timer as the pager's firmware takes it, and the firmware version recorded
// with the codeplug.
void timerAndFirmwareStamp(Sequence& q) {
    q.s.port.purge();
    PagerData& st = q.data();
    const OorTimerCheck c =
        oorTimerForFirmware(q.image(), st.firmwareVersion, st.patchVersion, st.oorTimerRuleRan);
    for (const MessageBox& box : c.boxes)
        q.s.prompter.show(box);
    // From here on the image's own unit bit tells how the timer counts: the five-second rule set
    // it, the older firmware's whole seconds cleared it.
    st.oorTimerRuleRan = false;
    q.out.oorTimerText = c.text;
    q.image().setFirmwareStamp(st.codeplugFirmwareVersion);
    q.s.clock.letEventsRun();
}

// Block 0, block 1, signature and header, the data block piece by piece, the ID repair.
bool writeCodeplug(Sequence& q, const std::vector<Chunk>& chunks, bool idRepairPending) {
    CodeplugImage& image = q.image();
    TransferBuffer& tx = q.s.link.txBuffer;

    image.storeConfigChecksum();
    auto send = [&](const layout::Region& r, ProgressMode mode) {
        std::copy(image.data() + r.address, image.data() + r.address + r.length, tx.begin());
        return q.ok(q.write(u16(r.address), r.length, mode), msg::ProgramingFail);
    };
    if (!send(layout::kBlock0, ProgressMode::Block0))
        return false;

    q.s.port.purge();
    q.s.clock.letEventsRun();
    image.storeAlertChecksum();
    if (!send(layout::kBlock1, ProgressMode::Block1))
        return false;

    q.pause();
    if (!send(layout::kHeader, ProgressMode::None))
        return false;

    q.pause();
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const Chunk& c = chunks[k];
        std::copy(image.data() + c.address, image.data() + c.address + c.length, tx.begin());
        if (!q.ok(q.write(static_cast<u16>(c.address), c.length, ProgressMode::DataBlock, int(k)),
                  msg::ProgramingFail))
            return false;
    }

    q.pause();
    if (idRepairPending) {
        tx[0] = 0x0F;
        tx[1] = 0xF0;
        if (!q.ok(q.write(kPagerIdAddress, 2), msg::ProgramingFail))
            return false;
        q.pause();
    }
    return true;
}

// Reads back what writeCodeplug sent and compares it with the image: block 0, block 1, signature
// and header, and the data block (in pieces no longer than a read may be). A pager can acknowledge
// and complete a write it did not store; only this catches it. A difference leaves the pager partly
// written, as a failed write would.
bool verifyCodeplug(Sequence& q, const std::vector<Chunk>& chunks, bool idRepaired) {
    struct Region {
        const char* name;
        int address;
        int length;
        const u8* sent; // what was written there
    };
    int dataLength = 0;
    for (const Chunk& c : chunks)
        dataLength += c.length;
    const u8* image = q.image().data();
    const int dataStart = chunks.empty() ? 0 : chunks.front().address;
    static constexpr u8 kRepairedId[] = {0x0F, 0xF0};
    const Region regions[] = {
        {layout::kBlock0.name, layout::kBlock0.address, layout::kBlock0.length, image},
        {layout::kBlock1.name, layout::kBlock1.address, layout::kBlock1.length,
         image + layout::kBlock1.address},
        {layout::kHeader.name, layout::kHeader.address, layout::kHeader.length,
         image + layout::kHeader.address},
        {"the data block", dataStart, dataLength, image + dataStart},
        {"the pager ID", kPagerIdAddress, idRepaired ? 2 : 0, kRepairedId},
    };
    for (const Region& region : regions) {
        for (int done = 0; done < region.length; done += wire::MaxReadCount) {
            const int address = region.address + done;
            const int n = std::min(wire::MaxReadCount, region.length - done);
            q.s.port.purge();
            if (!q.ok(q.read(static_cast<u16>(address), n), kVerifyReadFailed))
                return false;
            const u8* back = std::mismatch(q.rx(), q.rx() + n, region.sent + done).first;
            if (back != q.rx() + n) {
                const std::string text =
                    verifyMismatchText(region.name, address + int(back - q.rx()));
                q.error(text.c_str());
                q.partlyWritten();
                return false;
            }
            q.pause();
        }
    }
    return true;
}

// The next pager's addresses, when the series asks for them.
void advanceAddresses(Sequence& q) {
    PagerData& st = q.data();
    if (!st.autoIncDec)
        return;
    CapcodeEdits edits = capcodeEditsOf(q.image());
    const AdvanceOutcome a = advanceCapcodes(edits, st.incDecSteps, st.incDecItem == 1, q.image());
    for (const MessageBox& box : a.boxes)
        q.s.prompter.show(box);
    q.out.addressesAdvanced = a.applied;
    q.out.seriesEnded = a.endOfRange;
    q.out.nextAddresses = edits;
}

// Up to three calls until the pager acknowledges. A pager that answers but never with an ACK
// holds the new codeplug; it has only not said that it restarted. That holds also when the last
// answer was no answer at all: every block is written, so the pager is not partly written, and it
// holds this codeplug's addresses, so a series moves on from them all the same.
bool resetPager(Sequence& q) {
    LinkResult reset = LinkResult::Failed;
    for (int attempt = 0; attempt < 3 && reset != LinkResult::Success; ++attempt) {
        reset = SendCommand(q.s.port, q.s.clock, q.s.link, q.s.prompter);
        if (reset == LinkResult::Stopped)
            return q.stopped();
    }
    q.out.resetConfirmed = reset == LinkResult::Success;
    if (reset == LinkResult::Failed) {
        q.error(msg::ProgrammingFail);
        q.resetUnconfirmed();
        advanceAddresses(q);
        return false;
    }
    q.gauge.setValue(q.gauge.value() + 1);
    return true;
}

// Success: the label, the box, the patch version, and the next pager's addresses.
void programmed(Sequence& q, int sequencePatchVersion) {
    q.pause();
    q.pause(1500);
    PagerData& st = q.data();
    st.codeplugVersionLabel = kOwnStamp;
    q.showVersionLabel();
    q.information(msg::Programmed);
    if (!q.out.resetConfirmed)
        q.warning(kResetUnconfirmed);
    st.patchVersion = sequencePatchVersion;
    q.out.success = true;
    advanceAddresses(q);
}

// Steps 13 to the reset: a stop asked for in between waits until they are over (unless asked
// twice), so that the pager is left either as it was or holding the whole new codeplug.
bool writeVerifyAndReset(Sequence& q, const std::vector<Chunk>& chunks, bool idRepairPending) {
    if (q.job.beforeFirstWrite) {
        if (const std::optional<std::string> refused = q.job.beforeFirstWrite(q.out)) {
            q.error(refused->c_str());
            return false;
        }
    }
    if (q.s.link.stopRequested())
        return q.stopped();
    const WritePhase phase(q.s.link);
    if (!writeCodeplug(q, chunks, idRepairPending) ||
        (q.verify && !verifyCodeplug(q, chunks, idRepairPending)))
        return false;
    q.out.allWritten = true;
    return resetPager(q);
}

} // namespace

PagerOutcome ProgramPager(const PagerJob& job, PagerSession& session) {
    Sequence q(job, session, true);
    if (!serialDigitsOrCapitals(q.image().data() + off::SerialNumber)) {
        q.plain(msg::SerialError);
        return std::move(q.out);
    }
    if (!q.openAndIdentify())
        return std::move(q.out);
    prepareImage(q);
    const std::optional<bool> idRepairPending = checkPagerForProgram(q);
    if (!idRepairPending)
        return std::move(q.out);
    int sequencePatchVersion = 0;
    const std::optional<std::vector<Chunk>> chunks = installAndCheck(q, sequencePatchVersion);
    if (!chunks || !synthForPager(q))
        return std::move(q.out);
    timerAndFirmwareStamp(q);
    if (!writeVerifyAndReset(q, *chunks, *idRepairPending))
        return std::move(q.out);
    programmed(q, sequencePatchVersion);
    return std::move(q.out);
}

} // namespace tarnholm
