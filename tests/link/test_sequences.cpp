/*
 * Tests the whole read and program sequences against a simulated pager on a virtual clock, so the
 * timing is exact and no serial hardware is needed. Bench wires one editor model and one SimPager
 * through a SimPort and a RecordingPort into a PagerSession. Each test sets pager state or faults,
 * runs commands::readPager or commands::programPager, and then checks several things: the ordered
 * exchange list, both byte streams against what Wire builds, the virtual time spent, the message
 * boxes, the gauge log, and the image and pager memory afterwards. Stop tokens and concurrent
 * sessions on threads are covered as well.
 */
#include "codeplug/BandCheck.h"
#include "codeplug/DefaultCodeplug.h"
#include "commands/PagerCommands.h"
#include "commands/ProgramFile.h"
#include "editor/EditorModel.h"
#include "link/PagerSequences.h"
#include "patches/Patches.h"
#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace tarnholm;
using sim::Exchange;
using sim::Fault;
using sim::FaultKind;

namespace {

// Records every gauge value in order, so tests can check both the peak and where the gauge ended.
class GaugeLog : public Progress {
public:
    std::vector<int> values;
    void setValue(int v) override { values.push_back(v); }
    // Returns 0 when nothing was recorded, so the "gauge ends at 0" checks also hold for a run
    // that never moved it.
    int last() const { return values.empty() ? 0 : values.back(); }
};

// Both directions of the line, in order.
class RecordingPort : public BytePort {
public:
    // Holds the inner port by reference, so the wrapped SimPort must outlive this object; Bench
    // gets this from its member order.
    explicit RecordingPort(BytePort& inner) : m_inner(inner) {}
    bool purge() override { return m_inner.purge(); }
    // Records the byte before forwarding it, so a byte the inner port refuses still shows up in
    // `sent`.
    bool writeByte(std::uint8_t b) override {
        sent.push_back(b);
        return m_inner.writeByte(b);
    }
    // Records only bytes actually delivered; a failed read adds nothing, so `received` matches
    // what the sequence code saw.
    bool readByte(std::uint8_t& b) override {
        const bool ok = m_inner.readByte(b);
        if (ok)
            received.push_back(b);
        return ok;
    }
    std::vector<u8> sent, received;

private:
    BytePort& m_inner;
};

// Builds the expected bytes of a trace, exchange by exchange.
struct Wire {
    std::vector<u8> sent, received;

    // Plain unsigned sum of the bytes, appended high byte first. For example, 0x80 + 0x90 = 0x110
    // gives 0x01, 0x10; anything past 16 bits is dropped by the casts.
    static void sum16(std::vector<u8>& out, const u8* data, int n) {
        unsigned s = 0;
        for (int i = 0; i < n; ++i)
            s += data[i];
        out.push_back(static_cast<u8>(s >> 8));
        out.push_back(static_cast<u8>(s));
    }
    // The pager's version answer is a count byte, the text, and the low 8 bits of the text's byte
    // sum. For "TPS-PAGER  010205" the count byte is 17.
    void version(const std::string& text) {
        sent.insert(sent.end(), {0x53, 0x55, 0x6A, 0x56});
        received.push_back(static_cast<u8>(text.size()));
        unsigned s = 0;
        for (char c : text) {
            received.push_back(static_cast<u8>(c));
            s += static_cast<u8>(c);
        }
        received.push_back(static_cast<u8>(s));
    }
    // The count goes out as count - 1, so 256 bytes fit in the frame as 0x00,0xFF. The answer is
    // 0x06, then the bytes from `memory`, then their 16-bit sum.
    void read(const u8* memory, int address, int count) {
        sent.insert(sent.end(), {0x72, static_cast<u8>(address >> 8), static_cast<u8>(address),
                                 static_cast<u8>((count - 1) >> 8), static_cast<u8>(count - 1)});
        received.push_back(0x06);
        received.insert(received.end(), memory + address, memory + address + count);
        sum16(received, memory + address, count);
    }
    // A write sends the command, address, count - 1, the data and its 16-bit sum; the expected
    // answer is two 0x06 bytes. `memory` is the pager memory after the run, because the written
    // bytes are the ones it now holds.
    void write(const u8* memory, int address, int count) {
        sent.insert(sent.end(), {0x77, static_cast<u8>(address >> 8), static_cast<u8>(address),
                                 static_cast<u8>((count - 1) >> 8), static_cast<u8>(count - 1)});
        sent.insert(sent.end(), memory + address, memory + address + count);
        sum16(sent, memory + address, count);
        received.insert(received.end(), {0x06, 0x06});
    }
    // The reset command is the seven characters of the string, sent one by one, and is answered by
    // a single 0x06.
    void reset() {
        for (char c : std::string("SQorRST"))
            sent.push_back(static_cast<u8>(c));
        received.push_back(0x06);
    }
};

// One programmer (image, state, editor) and one simulated pager on a virtual clock.
struct Bench {
    // Members are built in declaration order, and later ones take references to earlier ones
    // (editor to image/state/prompter, simPort to pager/clock, port to simPort, session to all of
    // them). Reordering these lines would bind references to unbuilt objects.
    CodeplugImage image = defaultCodeplug();
    EditorState state;
    RecordingPrompter prompter;
    EditorModel editor{image, state, prompter};
    sim::SimPager pager;
    VirtualClock clock;
    sim::SimPort simPort{pager, clock};
    RecordingPort port{simPort};
    PagerLink link;
    GaugeLog gauge;
    // Every test that needs a different prompter or progress builds its own PagerSession over the
    // same port, clock and link instead of using this one.
    PagerSession session{port, clock, link, prompter, gauge, {}};

    // Brings the editor state in line with the default image, stamps the image with kOwnStamp, and
    // gives the pager firmware text 010205. So a test that sets nothing talks to firmware 10205.
    Bench() {
        setEditorBand(state, image.byte(off::Band));
        normalizeSynth(image, state.bandClass, state.subBand, state.synth);
        image.setCodeplugStamp(kOwnStamp);
        editor.refreshPage(0);
        pager.setFirmwareText("TPS-PAGER  010205");
    }
    // Reduces the pager's exchange log to kind and address, so the order tests ignore the other
    // fields such as the count.
    std::vector<std::pair<Exchange, int>> exchanges() const {
        std::vector<std::pair<Exchange, int>> out;
        for (const auto& e : pager.exchanges())
            out.push_back({e.kind, e.address});
        return out;
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : prompter.boxes)
            out.push_back(b.text);
        return out;
    }
};

// The double spaces are part of the texts; box texts are compared exactly.
const char* const kReadOk = "Codeplug  has  been  Read!";
const char* const kProgrammed = "Codeplug  Programmed  Successfully!";

} // namespace

// ---------------------------------------------------------------------------------------------
// Read Pager

TEST(ReadPager, WalksTheWireTraceAndReplacesTheImage) {
    Bench b;
    b.pager.setSerialNumber("QKAPAAB123");
    b.pager.setStamp("010204");
    const PagerOutcome r = commands::readPager(b.editor, b.session);
    ASSERT_TRUE(r.success);
    // The last three bytes of the default 4-byte data block at 0x0600: 0x0600 + 4 - 3 = 0x0601.
    const int trailer = 0x0600 + 4 - 3;
    // Version first, then stamp (0x01F7), pager ID (0x020C), consistency (0x002E), band (0x01EC),
    // signature and header (0x0200, 0x0205), the data block's trailer, and only then block 0,
    // block 1 and the data block itself.
    const std::vector<std::pair<Exchange, int>> expected = {
        {Exchange::Version, 0},   {Exchange::Read, 0x01F7},  {Exchange::Read, 0x020C},
        {Exchange::Read, 0x002E}, {Exchange::Read, 0x01EC},  {Exchange::Read, 0x0200},
        {Exchange::Read, 0x0205}, {Exchange::Read, trailer}, {Exchange::Read, 0x0000},
        {Exchange::Read, 0x0100}, {Exchange::Read, 0x0600}};
    EXPECT_EQ(b.exchanges(), expected);
    // Byte for byte, both ways.
    const u8* mem = b.pager.memory().data();
    Wire w;
    w.version("TPS-PAGER  010205");
    // Block 0 is 256 bytes and block 1 is 255, so the two together cover addresses 0 to 510, the
    // range compared with the image below.
    for (auto [address, count] : std::vector<std::pair<int, int>>{{0x01F7, 6},
                                                                  {0x020C, 2},
                                                                  {0x002E, 1},
                                                                  {0x01EC, 1},
                                                                  {0x0200, 5},
                                                                  {0x0205, 7},
                                                                  {trailer, 3},
                                                                  {0x0000, 256},
                                                                  {0x0100, 255},
                                                                  {0x0600, 4}})
        w.read(mem, address, count);
    EXPECT_EQ(b.port.sent, w.sent);
    EXPECT_EQ(b.port.received, w.received);
    // The pauses: 25 ms per version byte, 100 ms at the start of every step after the stamp
    // (none before block 1 and the serial check), 10 ms per sent read byte and 10 ms after each
    // read command.
    const int readCommand = 5 * 10 + 10;
    // Traced totals: handshake 100 + 100 + 50 = 250 ms, checks 5 × 160 + 60 = 860 ms, blocks 160 +
    // 60 + 160 = 380 ms. With the final 100 ms the run takes exactly 1590 virtual ms.
    const int handshake = 4 * 25 + 100 + 5 * 10;
    const int checks = 5 * (100 + readCommand) /*ID, consistency, band, signature, header*/ +
                       readCommand /*trailer*/;
    const int blocks = (100 + readCommand) /*block 0*/ + readCommand /*block 1*/ +
                       (100 + readCommand) /*data block*/;
    EXPECT_EQ(b.clock.ticksMs(), handshake + checks + blocks + 100 /*success*/);

    EXPECT_EQ(b.boxTexts(), std::vector<std::string>{kReadOk});
    EXPECT_EQ(b.prompter.boxes[0].caption, "Information");
    // Only the 511 bytes of blocks 0 and 1 are compared with the pager; the data block is checked
    // through the state and patch fields.
    for (int i = 0; i < 511; ++i)
        ASSERT_EQ(b.image.byte(i), b.pager.memory()[std::size_t(i)]) << i;
    EXPECT_EQ(b.image.serialNumber(), "QKAPAAB123");
    // After a successful read the label shows the pager's stamp and the firmware number is parsed
    // from the version text (010205 gives 10205), not our own stamp.
    EXPECT_EQ(b.state.codeplugVersionLabel, "010204");
    EXPECT_EQ(b.state.firmwareVersion, 10205);
    EXPECT_EQ(b.state.patchVersion, 2);
    EXPECT_TRUE(b.state.programEnabled);
    // The gauge rises past 90 during the transfer and is put back to 0 at the end.
    EXPECT_EQ(b.gauge.last(), 0);
    EXPECT_GT(*std::max_element(b.gauge.values.begin(), b.gauge.values.end()), 90);
}

TEST(ReadPager, EachFailureShowsItsOneMessageAndKeepsTheImage) {
    struct Case {
        const char* name;
        std::function<void(sim::SimPager&)> setup;
        std::string caption; // "" = application title
        std::string text;
    };
    const std::string eeprom =
        "EEPROM Data Error,please\ncontact service center for further information.";
    // Transfer faults (NAK, wrong sum, silence, hang-up) all end in the generic "Reading Fail"
    // under caption Error. Faults in what the pager holds each have their own text, mostly under
    // the application title.
    const std::vector<Case> cases = {
        {"version NAK",
         [](sim::SimPager& p) {
             p.addFault({FaultKind::Nak, Exchange::Version});
         },
         "",
         "PPS not support this firmware version, please\ncontact service center for further "
         "information"},
        {"stamp NAK",
         [](sim::SimPager& p) {
             p.addFault({FaultKind::Nak, Exchange::Read, 0x01F7});
         },
         "Error", "Reading Fail"},
        {"later stamp", [](sim::SimPager& p) { p.setStamp("010210"); }, "Warning",
         "This pager has been programmed with a later\nPPS version. It cannot be read by this "
         "PPS."},
        {"FLEX", [](sim::SimPager& p) { p.setPagerId(0xF0, 0x0F); }, "",
         "Pager ID is FLEX, PPS is not support"},
        {"bad ID", [](sim::SimPager& p) { p.setPagerId(0x0F, 0x0F); }, "",
         "PAGER ID ERROR, Please Program Pager again."},
        {"ID read fails",
         [](sim::SimPager& p) {
             p.addFault({FaultKind::WrongSum, Exchange::Read, 0x020C});
         },
         "Error", "Reading Fail"},
        {"consistency", [](sim::SimPager& p) { p.setConsistencyByte(1); }, "",
         "Codeplug Data Error, Please Programming Pager again"},
        {"band group 3", [](sim::SimPager& p) { p.setBandByte(0x06); }, "", eeprom},
        {"band sub-band 0 in VHF", [](sim::SimPager& p) { p.setBandByte(0x02); }, "", eeprom},
        {"band read fails",
         [](sim::SimPager& p) {
             p.addFault({FaultKind::Silence, Exchange::Read, 0x01EC});
         },
         "Error", "Reading Fail"},
        {"no signature", [](sim::SimPager& p) { p.poke(0x0200, 'X'); }, "", "EEPROM empty"},
        {"bad header check", [](sim::SimPager& p) { p.poke(0x020B, 0x00); }, "",
         "EEPROM Data Error, Please Update Codeplug."},
        {"patch too new",
         [](sim::SimPager& p) {
             // Firmware 10204 accepts patch versions up to 3, so patch 4 on it counts as later;
             // PatchVersionRefusalPairs traces the same limit.
             p.setFirmwareText("TPS-PAGER  010204");
             p.setPatchVersion(4);
         },
         "Warning",
         "This pager has been programmed with a later\nPatch version. It cannot be read by this "
         "PPS."},
        {"block 0 checksum", [](sim::SimPager& p) { p.poke(0x0010, 0x77); }, "",
         "Data Error, Please Update Pager Codeplug"},
        {"block 1 transfer",
         [](sim::SimPager& p) {
             // A wrong sum in the transfer of block 1 is a read failure, unlike "block 1 checksum"
             // below, which corrupts the stored data so the transfer succeeds but the content
             // fails its check.
             p.addFault({FaultKind::WrongSum, Exchange::Read, 0x0100});
         },
         "Error", "Reading Fail"},
        {"block 1 checksum", [](sim::SimPager& p) { p.poke(0x0110, 0x77); }, "",
         "Data Error, Please Update Pager Codeplug"},
        {"lower-case serial", [](sim::SimPager& p) { p.setSerialNumber("QKaPAAB123"); }, "",
         "Serail Number Error, Please Read Pager or Load Codeplug again."},
        {"data checksum", [](sim::SimPager& p) { p.poke(0x0600, 0x11); }, "",
         "Data Error, Please Update Pager Codeplug"},
        {"data block silent",
         [](sim::SimPager& p) {
             p.addFault({FaultKind::HangUp, Exchange::Read, 0x0600});
         },
         "Error", "Reading Fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        c.setup(b.pager);
        // Taken before the run; the check below proves that no failing step replaces the image
        // even partly.
        const CodeplugImage before = b.image;
        const PagerOutcome r = commands::readPager(b.editor, b.session);
        EXPECT_FALSE(r.success);
        ASSERT_EQ(b.prompter.boxes.size(), 1u);
        EXPECT_EQ(b.prompter.boxes[0].text, c.text);
        EXPECT_EQ(b.prompter.boxes[0].caption, c.caption.empty() ? kAppTitle : c.caption);
        EXPECT_EQ(b.image, before);
        EXPECT_EQ(b.gauge.last(), 0);
        // Whatever label a failing step showed, the run ends with our own stamp in the label and
        // programming disabled.
        EXPECT_EQ(b.state.codeplugVersionLabel, kOwnStamp);
        EXPECT_FALSE(b.state.programEnabled);
    }
}

TEST(ReadPager, ProtocolErrorBoxRetriesAndCancels) {
    Bench b;
    // The first version exchange goes unanswered, which raises the Retry/Cancel box.
    Fault silent{FaultKind::Silence, Exchange::Version};
    silent.nth = 1;
    b.pager.addFault(silent);
    // The scripted Retry answers that box; the second attempt succeeds, so exactly two boxes
    // appear: the warning and the read-OK box.
    b.prompter.script = {Answer::Retry};
    EXPECT_TRUE(commands::readPager(b.editor, b.session).success);
    ASSERT_EQ(b.prompter.boxes.size(), 2u);
    EXPECT_EQ(b.prompter.boxes[0].buttons, BoxButtons::RetryCancel);
    EXPECT_EQ(b.prompter.boxes[0].caption, "Warning");
    EXPECT_EQ(b.prompter.boxes[1].text, kReadOk);

    Bench c;
    // With Cancel on a silent stamp read, the run ends after the one box and the version exchange
    // is never repeated.
    c.pager.addFault({FaultKind::Silence, Exchange::Read, 0x01F7});
    c.prompter.script = {Answer::Cancel};
    EXPECT_FALSE(commands::readPager(c.editor, c.session).success);
    EXPECT_EQ(c.prompter.boxes.size(), 1u);
    EXPECT_EQ(c.pager.countOf(Exchange::Version), 1);
}

TEST(ReadPager, PatchVersionRefusalPairs) {
    struct Case {
        const char* firmware;
        int patch;
        bool accepted;
    };
    // Pairs traced by this table: firmware 10204 takes patches up to 3, 10205 up to 5, and 10100
    // takes even patch 9.
    const Case cases[] = {{"010204", 3, true}, {"010204", 4, false}, {"010205", 4, true},
                          {"010205", 5, true}, {"010205", 6, false}, {"010100", 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firmware << "/" << c.patch);
        Bench b;
        b.pager.setFirmwareText(std::string("TPS-PAGER  ") + c.firmware);
        ASSERT_TRUE(b.pager.setPatchVersion(static_cast<u8>(c.patch)));
        EXPECT_EQ(commands::readPager(b.editor, b.session).success, c.accepted);
        // An accepted patch version is copied into the editor state.
        if (c.accepted) {
            EXPECT_EQ(b.state.patchVersion, c.patch);
        }
    }
}

TEST(ReadPager, StampsAndNewScale) {
    Bench equal;
    // A stamp equal to our own (010209) is not "later", so the read goes on.
    equal.pager.setStamp("010209");
    EXPECT_TRUE(commands::readPager(equal.editor, equal.session).success);

    Bench odd;
    // A stamp with a non-digit is read without refusal, but the label shows "000000".
    odd.pager.setStamp("01A209");
    ASSERT_TRUE(commands::readPager(odd.editor, odd.session).success);
    EXPECT_EQ(odd.state.codeplugVersionLabel, "000000");

    // An old firmware reads the LED words in the old scale: the pager's NewScale bit set by a
    // later programmer is cleared and the words converted.
    Bench old;
    old.pager.setFirmwareText("TPS-PAGER  010200");
    ASSERT_TRUE(commands::readPager(old.editor, old.session).success);
    EXPECT_FALSE(old.image.newScale());
    EXPECT_EQ(old.image.standbyLedOn(), 0x07FE);
}

TEST(ReadPager, PllItemFollowsThePagerOnEitherPage) {
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        Bench b;
        b.editor.refreshPage(page);
        ASSERT_EQ(b.state.pllItem, 1);
        // A pager with a type 2 synthesizer.
        b.pager.poke(10, 157);
        b.pager.poke(11, 0x04);
        b.pager.restoreChecksums();
        ASSERT_TRUE(commands::readPager(b.editor, b.session).success);
        EXPECT_EQ(b.image.pllType(), 2);
        EXPECT_EQ(b.state.pllItem, 2);
    }
}

// ---------------------------------------------------------------------------------------------
// Program Pager

TEST(ProgramPager, WalksTheWireTraceAndLeavesAProgrammedPager) {
    Bench b;
    b.pager.setFirmwareText("TPS-PAGER  010206");
    b.pager.setSerialNumber("QKAPAAB123");
    // The connected pager has a type 2 synthesizer.
    b.pager.poke(10, 157);
    b.pager.poke(11, 0x04);
    b.pager.restoreChecksums();
    // Copied now because the writes change pager memory, and the reads in the trace must be
    // checked against what the pager held before them.
    const auto pagerBefore = b.pager.memory();
    const PagerOutcome r = commands::programPager(b.editor, b.session);
    ASSERT_TRUE(r.success) << (b.prompter.boxes.empty() ? "" : b.prompter.boxes[0].text);
    const int pagerTrailer = 0x0600 + 4 - 3;
    // After the checks come the serial number (0x01ED), synthesizer (0x000A) and a second band
    // read. Then come the writes of block 0, block 1, the 12-byte header, the data block in two
    // frames (0x0600 and 0x06FF), and the reset.
    const std::vector<std::pair<Exchange, int>> expected = {
        {Exchange::Version, 0},         {Exchange::Read, 0x01F7},
        {Exchange::Read, 0x020C},       {Exchange::Read, 0x002E},
        {Exchange::Read, 0x01EC},       {Exchange::Read, 0x0200},
        {Exchange::Read, pagerTrailer}, {Exchange::Read, 0x01ED},
        {Exchange::Read, 0x000A},       {Exchange::Read, 0x01EC},
        {Exchange::Write, 0x0000},      {Exchange::Write, 0x0100},
        {Exchange::Write, 0x0200},      {Exchange::Write, 0x0600},
        {Exchange::Write, 0x06FF},      {Exchange::Reset, 0}};
    EXPECT_EQ(b.exchanges(), expected);

    // Byte for byte, both ways: the pager's memory before the writes answered the reads, and
    // holds what was written afterwards.
    const u8* after = b.pager.memory().data();
    Wire w;
    w.version("TPS-PAGER  010206");
    for (auto [address, count] :
         std::vector<std::pair<int, int>>{{0x01F7, 6}, {0x020C, 2}, {0x002E, 1}, {0x01EC, 1}})
        w.read(pagerBefore.data(), address, count);
    // Here the signature and header come back as one 12-byte read, where readPager uses 5 and 7.
    w.read(pagerBefore.data(), 0x0200, 12);
    w.read(pagerBefore.data(), pagerTrailer, 3);
    w.read(pagerBefore.data(), 0x01ED, 10);
    w.read(pagerBefore.data(), 0x000A, 2);
    w.read(pagerBefore.data(), 0x01EC, 1);
    w.write(after, 0x0000, 256);
    w.write(after, 0x0100, 255);
    w.write(after, 0x0200, 12);
    // The 320-byte data block goes out as 255 + 65 bytes, as buildChunkTable cuts it; 0x0600 + 255
    // = 0x06FF.
    w.write(after, 0x0600, 255);
    w.write(after, 0x06FF, 65);
    w.reset();
    EXPECT_EQ(b.port.sent, w.sent);
    EXPECT_EQ(b.port.received, w.received);
    // The pauses: handshake; 100 ms before each step that has one (200 before the patch check);
    // 60 ms per read command; 10 ms per frame byte and 500 ms after each write; 50 ms per reset
    // byte; then 100 + 1500 ms.
    const int readCommand = 5 * 10 + 10;
    // Seven framing bytes per write (command, two address, two count, two sum), so writeFrame(256)
    // = 263 × 10 + 500 = 3130 ms.
    auto writeFrame = [](int count) { return (count + 7) * 10 + 500; };
    // Traced totals: handshake 250, checks 960, prepare 320, writes 11580, reset 350, then 1600.
    // That makes exactly 15060 virtual ms.
    const int handshake = 4 * 25 + 100 + 5 * 10;
    const int checks = 100 /*prepare*/ + readCommand /*ID*/ + (100 + readCommand) /*consistency*/ +
                       (100 + readCommand) /*band*/ + (200 + 2 * readCommand) /*patch*/ +
                       (100 + readCommand) /*serial*/;
    const int prepare = 100 /*patch*/ + 100 /*default ranges*/ + 2 * readCommand /*synthesizer*/;
    const int writes = writeFrame(256) + writeFrame(255) + (100 + writeFrame(12)) +
                       (100 + writeFrame(255) + writeFrame(65)) + 100;
    EXPECT_EQ(b.clock.ticksMs(), handshake + checks + prepare + writes + 7 * 50 + 100 + 1500);

    EXPECT_EQ(b.boxTexts(), std::vector<std::string>{kProgrammed});
    EXPECT_EQ(b.gauge.last(), 0);

    // The pager now holds the patch for its firmware, our stamp, valid checksums, its own serial
    // number and divider words for its type 2 synthesizer that still give 930.5125 MHz.
    CodeplugImage held = b.pager.image();
    // The data block starts at 1536 (0x0600), where the firmware's patch bytes must now sit.
    const Patch* patch = patchForFirmware(10206);
    for (std::size_t i = 0; i < patch->bytes.size(); ++i)
        ASSERT_EQ(held.byte(1536 + int(i)), patch->bytes[i]) << i;
    EXPECT_EQ(held.codeplugStampText(), "010209");
    // Words 254 and 509 hold the two block checksums, which must match the recomputed ones after
    // the write.
    EXPECT_EQ(held.word16(254), held.configChecksum());
    EXPECT_EQ(held.word16(509), held.alertChecksum());
    EXPECT_TRUE(held.fatEntryValid());
    EXPECT_TRUE(held.dataChecksumValid());
    EXPECT_EQ(held.serialNumber(), "QKAPAAB123");
    EXPECT_EQ(held.pllType(), 2);
    // The synthesizer words are decoded from what the pager holds, with the IF taken from the
    // editor state; channel 0 must still come out at 930512500 Hz.
    SynthParams p;
    decodeSynthConfig(held, Band900, p);
    p.ifHz = b.state.synth.ifHz;
    EXPECT_EQ(decodeFrequency(held, p, Band900, 0), 930512500);
    EXPECT_EQ(b.state.patchVersion, 4);
    EXPECT_EQ(b.state.currentCommand, 2);
}

TEST(ProgramPager, EachFailureShowsItsOneMessage) {
    struct Case {
        const char* name;
        std::function<void(Bench&)> setup;
        std::string caption; // "" = application title, "-" = no box at all
        std::string text;
        // The pager holds part of the new codeplug: a warning follows the step's own box.
        bool partlyWritten = false;
        // Another warning after the step's own box.
        std::string warning = "";
    };
    // Steps before any write end in "Programming Fail"; write steps end in "Programing Fail" with
    // a partly-written warning. The serial read is paired with "Programing Fail" without that
    // warning, and each spelling is compared exactly.
    const std::vector<Case> cases = {
        {"codeplug serial", [](Bench& b) { b.image.setSerialNumber("QKaPAAB123"); }, "",
         "Serail Number Error, Please Read Pager or Load Codeplug again."},
        {"stamp NAK",
         [](Bench& b) {
             b.pager.addFault({FaultKind::Nak, Exchange::Read, 0x01F7});
         },
         "Error", "Programming Fail"},
        {"later stamp", [](Bench& b) { b.pager.setStamp("010210"); }, "Warning",
         "This pager has been programmed with a later\nPPS version. It cannot be program by "
         "this PPS."},
        {"FLEX", [](Bench& b) { b.pager.setPagerId(0xF0, 0x0F); }, "",
         "Pager ID is FLEX, PPS is not support"},
        {"band mismatch", [](Bench& b) { b.pager.setBandByte(0x0A); }, "",
         "Frequency no Match, Please Read Pager or Load Codeplug again.\nPager's frequency range "
         "is 143.0000~152.9875."},
        {"pager patch too new",
         [](Bench& b) {
             b.pager.setFirmwareText("TPS-PAGER  010204");
             b.pager.setPatchVersion(4);
         },
         "Warning",
         "This pager has been programmed with a later\nPatch version. It cannot be program by "
         "this PPS."},
        {"serial read fails",
         [](Bench& b) {
             b.pager.addFault({FaultKind::Silence, Exchange::Read, 0x01ED});
         },
         "Error", "Programing Fail"},
        {"firmware too old", [](Bench& b) { b.pager.setFirmwareText("TPS-PAGER  010100"); },
         "Error", firmwareTooOldText(10100)},
        // Block 0 went out whole; the pager may have stored it without saying so.
        {"block 0 not completed",
         [](Bench& b) {
             b.pager.addFault({FaultKind::NoCompletion, Exchange::Write, 0x0000});
         },
         "Error", "Programing Fail", true},
        {"data block NAK",
         [](Bench& b) {
             b.pager.addFault({FaultKind::Nak, Exchange::Write, 0x0600});
         },
         "Error", "Programing Fail", true},
        // Every block is written: the pager only did not confirm its restart.
        {"reset never acknowledged",
         [](Bench& b) {
             // Six '?' answers: every block is written, so the pager is not partly written, but
             // the run warns that the reset was not confirmed.
             b.pager.setResetAnswers({{'?'}, {'?'}, {'?'}, {'?'}, {'?'}, {'?'}});
         },
         "Error", "Programming Fail", false, kResetUnconfirmed},
        {"version NAK",
         [](Bench& b) {
             b.pager.addFault({FaultKind::Nak, Exchange::Version});
         },
         "",
         "PPS not support this firmware version, please\ncontact service center for further "
         "information"},
        {"ID read fails",
         [](Bench& b) {
             b.pager.addFault({FaultKind::WrongSum, Exchange::Read, 0x020C});
         },
         "Error", "Programming Fail"},
        {"consistency read fails",
         [](Bench& b) {
             b.pager.addFault({FaultKind::Nak, Exchange::Read, 0x002E});
         },
         "Error", "Programming Fail"},
        {"band read fails",
         [](Bench& b) {
             Fault f{FaultKind::Silence, Exchange::Read, 0x01EC};
             f.nth = 1;
             b.pager.addFault(f);
         },
         "Error", "Programming Fail"},
        {"patch check read fails",
         [](Bench& b) {
             b.pager.addFault({FaultKind::WrongFirstByte, Exchange::Read, 0x0200});
         },
         "Error", "Programming Fail"},
        {"block 1 write fails",
         [](Bench& b) {
             b.pager.addFault({FaultKind::WrongSum, Exchange::Write, 0x0100});
         },
         "Error", "Programing Fail", true},
        {"header write fails",
         [](Bench& b) {
             b.pager.addFault({FaultKind::Silence, Exchange::Write, 0x0200});
         },
         "Error", "Programing Fail", true},
        {"ID repair fails",
         [](Bench& b) {
             // The ID repair comes after the data writes, so its NAK leaves the pager partly
             // written.
             b.pager.setPagerId(0x0F, 0x0F);
             b.pager.addFault({FaultKind::Nak, Exchange::Write, 0x020C});
         },
         "Error", "Programing Fail", true},
        {"synthesizer read fails",
         [](Bench& b) {
             b.pager.addFault({FaultKind::Silence, Exchange::Read, 0x000A});
         },
         "Error", "Programming Fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        c.setup(b);
        const PagerOutcome r = commands::programPager(b.editor, b.session);
        EXPECT_FALSE(r.success);
        // A "-" caption expects no box at all; otherwise one box, or two when a warning follows.
        if (c.caption == "-") {
            EXPECT_TRUE(b.prompter.boxes.empty());
        } else {
            // A partly written pager always gets kPartlyWritten as the second box; otherwise the
            // case's own warning, if any.
            const std::string warning = c.partlyWritten ? kPartlyWritten : c.warning;
            ASSERT_EQ(b.prompter.boxes.size(), warning.empty() ? 1u : 2u);
            EXPECT_EQ(b.prompter.boxes[0].text, c.text);
            EXPECT_EQ(b.prompter.boxes[0].caption, c.caption.empty() ? kAppTitle : c.caption);
            if (!warning.empty()) {
                EXPECT_EQ(b.prompter.boxes[1], MessageBox::captioned("Warning", warning));
            }
        }
        EXPECT_EQ(r.partlyWritten, c.partlyWritten);
        // A pager that never acknowledged its reset is not said to have confirmed it.
        EXPECT_EQ(r.resetConfirmed, c.warning != kResetUnconfirmed);
        EXPECT_EQ(b.gauge.last(), 0);
    }
}

TEST(ProgramPager, AFailedWriteKeepsThePreparedImage) {
    Bench b;
    b.pager.setFirmwareText("TPS-PAGER  010204");
    // Byte 0 and bit 2 of byte 26 are changed so the test can see the preparation restore them in
    // the image.
    b.image.setByte(0, 0x77); // a default-restored byte
    b.image.setByte(26, b.image.byte(26) & ~0x04);
    // Block 1's write is not completed, so block 0 reached the pager and nothing after it did.
    b.pager.addFault({FaultKind::NoCompletion, Exchange::Write, 0x0100});
    ASSERT_FALSE(commands::programPager(b.editor, b.session).success);
    // The prepared image keeps our stamp, the restored bits, the installed patch 3 and a fixed
    // checksum even though the run failed; preparation is not rolled back.
    EXPECT_EQ(b.image.codeplugStampText(), "010209");
    EXPECT_TRUE(b.image.bit(26, 2));
    EXPECT_EQ(b.image.byte(0), 0x00);
    EXPECT_EQ(b.image.patchVersion(), 3); // the 10204 patch is installed
    EXPECT_EQ(b.image.word16(254), b.image.configChecksum());
    EXPECT_EQ(b.gauge.last(), 0);
    // Block 0 reached the pager, block 1 did not.
    EXPECT_EQ(b.pager.memory()[0], 0x00);
    // The pager's stamp in block 1 still ends in its old '4', not the '9' of our 010209 stamp.
    EXPECT_EQ(b.pager.memory()[0x01F7 + 5], '4');
}

TEST(ProgramPager, BadIdIsRepairedAfterTheData) {
    Bench b;
    b.pager.setPagerId(0x0F, 0x0F);
    ASSERT_TRUE(commands::programPager(b.editor, b.session).success);
    const auto ex = b.exchanges();
    ASSERT_GE(ex.size(), 2u);
    // The ID repair is the second-to-last exchange, right before the reset, and writes 0x0F with
    // its complement 0xF0.
    EXPECT_EQ(ex[ex.size() - 2], std::make_pair(Exchange::Write, 0x020C));
    EXPECT_EQ(b.pager.memory()[0x020C], 0x0F);
    EXPECT_EQ(b.pager.memory()[0x020D], 0xF0);
}

// With the consistency byte set, the band mismatch and the foreign serial number cause no refusal.
TEST(ProgramPager, InconsistentPagerSkipsBandPatchAndSerialChecks) {
    Bench b;
    b.pager.setConsistencyByte(0x01);
    b.pager.setBandByte(0x0A); // would not match
    b.pager.setSerialNumber("QKAPAAB999");
    ASSERT_TRUE(commands::programPager(b.editor, b.session).success);
    // Neither the signature/header read (0x0200) nor the serial read (0x01ED) takes place.
    for (const auto& [kind, address] : b.exchanges()) {
        EXPECT_FALSE(kind == Exchange::Read && (address == 0x0200 || address == 0x01ED));
    }
    // The serial number is written as zeros instead of being taken from the pager.
    EXPECT_EQ(b.image.serialNumber(), "0000000000");
}

TEST(ProgramPager, LedFlashStayOnQuestion) {
    for (const char* fw : {"010202", "010203"}) {
        SCOPED_TRACE(fw);
        Bench b;
        b.pager.setFirmwareText(std::string("TPS-PAGER  ") + fw);
        // Bit 2 of ScaleFlags is set so firmware 010202 asks the LED question; 010203 does not ask
        // and the run succeeds.
        b.image.setBit(off::ScaleFlags, 2, true);
        // The scripted No stops the run on 010202 after that single question box.
        b.prompter.script = {Answer::No};
        const PagerOutcome r = commands::programPager(b.editor, b.session);
        const bool asks = std::string(fw) == "010202";
        EXPECT_EQ(r.success, !asks);
        if (asks) {
            ASSERT_EQ(b.prompter.boxes.size(), 1u);
            EXPECT_EQ(b.prompter.boxes[0].text, "This pager has not \"LED Flash stay on\" "
                                                "function. Does it continue programming?");
            EXPECT_EQ(b.prompter.boxes[0].buttons, BoxButtons::YesNo);
        }
    }
}

TEST(ProgramPager, ResetAnsweredOnTheSecondCall) {
    Bench b;
    // The first reset gets no answer and the second gets 0x06, so exactly two reset exchanges
    // occur.
    b.pager.setResetAnswers({{}, {0x06}});
    std::vector<int> seen;
    ASSERT_TRUE(commands::programPager(b.editor, b.session).success);
    EXPECT_EQ(b.pager.countOf(Exchange::Reset), 2);
    // The gauge moved on by one after the reset, then went back to 0.
    ASSERT_GE(b.gauge.values.size(), 2u);
    EXPECT_EQ(b.gauge.values.back(), 0);
    // The second-to-last value is one above the value before it, so the reset moved the gauge on
    // by one before it dropped to 0.
    EXPECT_EQ(b.gauge.values[b.gauge.values.size() - 2],
              b.gauge.values[b.gauge.values.size() - 3] + 1);
}

// Asks the session to stop once the gauge reaches a value, as a closed window or Ctrl-C would in
// the middle of a transfer.
class StoppingGauge : public Progress {
public:
    StoppingGauge(GaugeLog& log, StopToken& stop, int at) : m_log(log), m_stop(stop), m_at(at) {}
    // Requests the stop once, the first time the value reaches `m_at`; later values do not request
    // it again while it is pending.
    void setValue(int v) override {
        m_log.setValue(v);
        if (v >= m_at && !m_stop.pending())
            m_stop.request();
    }

private:
    GaugeLog& m_log;
    StopToken& m_stop;
    int m_at;
};

// A stop asked for while block 1 goes out waits for the whole codeplug and the restart: the pager
// is never left half old, half new. A second request stops at once, and says so.
TEST(ProgramPager, AStopDuringTheWritesWaitsForThemUnlessAskedTwice) {
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "asked twice" : "asked once");
        Bench b;
        StopToken stop;
        b.link.stop = &stop;
        // Block 0 ends at about 30 % of the gauge, block 1 at about 60 %.
        StoppingGauge gauge(b.gauge, stop, 45);
        // On the "twice" pass, once the gauge reaches 50 with a stop already pending, this asks
        // again, which the session treats as a second request.
        struct Twice : Progress {
            Progress& inner;
            StopToken& stop;
            bool second;
            Twice(Progress& i, StopToken& s, bool t) : inner(i), stop(s), second(t) {}
            void setValue(int v) override {
                inner.setValue(v);
                if (second && v >= 50 && stop.pending())
                    stop.request();
            }
        } progress(gauge, stop, twice);
        // The session is built with this chained progress instead of Bench's own, so both the
        // stopping and the logging see every value.
        PagerSession session{b.port, b.clock, b.link, b.prompter, progress, {}};
        const CodeplugImage pagerBefore = b.pager.image();
        const PagerOutcome r = commands::programPager(b.editor, session);
        EXPECT_TRUE(r.pagerTouched);
        EXPECT_TRUE(stop.pending());
        // Asked once: the whole codeplug and the reset still go out, the run succeeds, and the
        // held stop takes effect afterwards.
        if (!twice) {
            EXPECT_TRUE(r.success);
            EXPECT_FALSE(r.partlyWritten);
            EXPECT_EQ(b.pager.countOf(Exchange::Reset), 1);
            EXPECT_EQ(b.boxTexts(), std::vector<std::string>{kProgrammed});
            // The held stop takes effect as soon as the writes are over.
            EXPECT_TRUE(stop.stopRequested());
            continue;
        }
        // Asked twice: the run stops with one write exchange, no reset, the partly-written warning
        // and stopped set.
        EXPECT_FALSE(r.success);
        EXPECT_TRUE(r.stopped);
        EXPECT_TRUE(r.partlyWritten);
        ASSERT_EQ(b.prompter.boxes.size(), 1u);
        EXPECT_EQ(b.prompter.boxes[0], MessageBox::captioned("Warning", kPartlyWritten));
        // Block 0 was stored, block 1 was cut off at a byte boundary and never completed,
        // nothing after it went out.
        EXPECT_EQ(b.pager.countOf(Exchange::Write), 1);
        EXPECT_EQ(b.pager.countOf(Exchange::Reset), 0);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(b.pager.image().byte(i), b.image.byte(i)) << i;
        // Block 1's range keeps the pager's old bytes because its write was never completed.
        for (int i = 256; i < 511; ++i)
            ASSERT_EQ(b.pager.image().byte(i), pagerBefore.byte(i)) << i;
        EXPECT_EQ(b.gauge.last(), 0);
    }
}

// A run cut off after the header went in leaves the new header pointing at a data block whose
// trailer is still filler: that is not a later patch, and the pager programs again. A whole block
// with a later patch version is still refused.
TEST(ProgramPager, ATornPatchIsNoLaterPatch) {
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole later patch" : "torn patch");
        Bench b;
        CodeplugImage held = b.pager.image();
        const int start = held.dataStart();
        // The FAT entry's length is raised by 16 (4 → 20 for the default block), so the three-byte
        // trailer and the sum now fall in filler bytes.
        const int length = held.dataLength() + 16; // the trailer now lies in the filler
        held.setByte(off::FatEntry + 2, u8(length >> 8));
        held.setByte(off::FatEntry + 3, u8(length));
        held.setByte(start + length - 3, 0xFF);
        ASSERT_LE(start + length, kImageSize);
        // Only the "whole" pass writes a valid inverted sum over the first length - 2 bytes,
        // making the lengthened block intact.
        if (whole)
            held.setWord16(start + length - 2, invertedSum16(held.data() + start, length - 2));
        // The header check is recomputed, so the only difference between the passes is whether the
        // data block is intact.
        held.setByte(off::FatCheck, held.fatCheckComputed());
        b.pager.loadCodeplug(held);
        // Poking every byte back puts the deliberately broken sums in place again after
        // loadCodeplug repaired them.
        for (int i = 0; i < kImageSize; ++i) // loadCodeplug keeps sums valid: undo that
            b.pager.poke(i, held.byte(i));
        // The trailer's 0xFF counts as too new for firmware 10205 on its own, so the refusal on
        // the whole pass depends only on block integrity.
        ASSERT_TRUE(patchTooNewForProgram(10205, held.byte(start + length - 3)));
        ASSERT_EQ(dataBlockIntact(b.pager.memory().data() + start, length), whole);
        const PagerOutcome r = commands::programPager(b.editor, b.session);
        EXPECT_EQ(r.success, !whole);
        if (whole) {
            EXPECT_EQ(b.boxTexts(), std::vector<std::string>{"This pager has been programmed "
                                                             "with a later\nPatch version. It "
                                                             "cannot be program by this PPS."});
        }
    }
}

// The ID repair is read back like every other write: a pager that dropped it fails the verify.
TEST(ProgramPager, VerifyReadsBackTheIdRepair) {
    Bench b;
    b.pager.setPagerId(0x0F, 0x0F);
    // The pager already holds 0x0F at 0x020C, so losing the repair write leaves 0x020C right but
    // 0x020D at 0x0F instead of 0xF0. The mismatch is reported there.
    b.pager.addFault({FaultKind::LostWrite, Exchange::Write, 0x020C, 0, 0});
    // The third argument turns on the read-back verify.
    const PagerOutcome r = commands::programPager(b.editor, b.session, true);
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.partlyWritten);
    EXPECT_EQ(b.boxTexts(), (std::vector<std::string>{verifyMismatchText("the pager ID", 0x020D),
                                                      kPartlyWritten}));
}

// The version label says what the pager now holds while the success box is open.
TEST(Sequences, TheVersionLabelIsSetBeforeTheSuccessBox) {
    for (const bool programming : {false, true}) {
        SCOPED_TRACE(programming ? "program" : "read");
        Bench b;
        std::vector<std::string> seen;
        struct Order : Prompter {
            std::vector<std::string>& seen;
            explicit Order(std::vector<std::string>& s) : seen(s) {}
            Answer show(const MessageBox& box) override {
                seen.push_back("box " + box.text);
                return Answer::Ok;
            }
        } prompter(seen);
        PagerSession session{b.port, b.clock, b.link, prompter, b.gauge, {}};
        session.showVersionLabel = [&](const std::string& label) {
            seen.push_back("label " + label);
        };
        // A read shows the stamp the pager holds, a programming run our own.
        const std::string stamp =
            programming ? std::string(kOwnStamp) : b.pager.image().codeplugStampText();
        const PagerOutcome r = programming ? commands::programPager(b.editor, session)
                                           : commands::readPager(b.editor, session);
        ASSERT_TRUE(r.success);
        EXPECT_EQ(seen, (std::vector<std::string>{"label " + stamp,
                                                  std::string("box ") +
                                                      (programming ? kProgrammed : kReadOk)}));
    }
}

TEST(Sequences, LaterStampShowsThePagerStampInTheLabelWhileTheWarningIsOpen) {
    // The version label as it stands each time a box is shown.
    struct LabelPrompter : Prompter {
        explicit LabelPrompter(EditorState& s) : state(s) {}
        EditorState& state;
        std::vector<std::string> labels;
        Answer show(const MessageBox&) override {
            labels.push_back(state.codeplugVersionLabel);
            return Answer::Ok;
        }
    };
    for (const bool programming : {false, true}) {
        SCOPED_TRACE(programming ? "program" : "read");
        Bench b;
        b.pager.setStamp("010210");
        LabelPrompter prompter(b.state);
        PagerSession session{b.port, b.clock, b.link, prompter, b.gauge, {}};
        const PagerOutcome r = programming ? commands::programPager(b.editor, session)
                                           : commands::readPager(b.editor, session);
        EXPECT_FALSE(r.success);
        ASSERT_TRUE(r.stampRefusal);
        // Exactly one box is shown, and while it is open the label holds the pager's later stamp;
        // afterwards it is back to our own.
        EXPECT_EQ(prompter.labels, std::vector<std::string>{"010210"});
        EXPECT_EQ(b.state.codeplugVersionLabel, kOwnStamp);
    }
}

TEST(Sequences, StopBeforeAnyWriteLeavesThePagerAsItWas) {
    for (const bool programming : {false, true}) {
        SCOPED_TRACE(programming ? "program" : "read");
        Bench b;
        StopToken stop;
        // Requested before the run starts, so not one byte goes out and neither image nor pager
        // changes.
        stop.request();
        b.link.stop = &stop;
        const CodeplugImage imageBefore = b.image;
        const CodeplugImage pagerBefore = b.pager.image();
        const PagerOutcome r = programming ? commands::programPager(b.editor, b.session)
                                           : commands::readPager(b.editor, b.session);
        EXPECT_TRUE(r.stopped);
        EXPECT_FALSE(r.pagerTouched);
        EXPECT_FALSE(r.partlyWritten);
        EXPECT_EQ(b.boxTexts(), std::vector<std::string>{kStoppedUntouched});
        EXPECT_TRUE(b.port.sent.empty()); // not one byte went out
        EXPECT_EQ(b.image, imageBefore);
        EXPECT_EQ(b.pager.image(), pagerBefore);
    }
}

TEST(Sequences, TwoSessionsAtOnceOnTwoThreadsEachProgramTheirOwnPager) {
    // One session per port, each with its own pager, clock, link, editor and prompter.
    Bench first, second;
    first.image.setCapcodeAddress(0, 1111);
    second.image.setCapcodeAddress(0, 2222);
    second.pager.setSerialNumber("QKAPAAB999");
    PagerOutcome a, b;
    std::thread one([&] { a = commands::programPager(first.editor, first.session); });
    std::thread two([&] { b = commands::readPager(second.editor, second.session); });
    one.join();
    two.join();
    ASSERT_TRUE(a.success);
    ASSERT_TRUE(b.success);
    // The first pager holds exactly what its programmer wrote; the second was only read.
    for (int i = 0; i < 511; ++i)
        ASSERT_EQ(first.pager.image().byte(i), first.image.byte(i)) << i;
    EXPECT_EQ(first.pager.image().capcodeAddress(0), 1111u);
    EXPECT_EQ(second.image.serialNumber(), "QKAPAAB999");
    EXPECT_EQ(second.image.capcodeAddress(0), second.pager.image().capcodeAddress(0));
    EXPECT_EQ(first.boxTexts(), std::vector<std::string>{kProgrammed});
    EXPECT_EQ(second.boxTexts(), std::vector<std::string>{kReadOk});

    // And two programming runs at once.
    Bench third, fourth;
    third.image.setCapcodeAddress(0, 3333);
    fourth.image.setCapcodeAddress(0, 4444);
    // Both outcomes are reused; each pair of threads is joined before the next reads or writes
    // them.
    std::thread three([&] { a = commands::programPager(third.editor, third.session); });
    std::thread four([&] { b = commands::programPager(fourth.editor, fourth.session); });
    three.join();
    four.join();
    ASSERT_TRUE(a.success && b.success);
    EXPECT_EQ(third.pager.image().capcodeAddress(0), 3333u);
    EXPECT_EQ(fourth.pager.image().capcodeAddress(0), 4444u);
    for (int i = 0; i < 511; ++i)
        ASSERT_EQ(fourth.pager.image().byte(i), fourth.image.byte(i)) << i;
}

TEST(ProgramPager, PatchCheckPairsAndOldFirmwareTimer) {
    Bench accepted;
    accepted.pager.setFirmwareText("TPS-PAGER  010205");
    accepted.pager.setPatchVersion(5);
    // Firmware 10205 with patch 5 is accepted for programming, matching the read limits.
    EXPECT_TRUE(commands::programPager(accepted.editor, accepted.session).success);

    // Firmware 10203 takes the out-of-range timer in whole seconds, at most 120.
    Bench old;
    old.pager.setFirmwareText("TPS-PAGER  010203");
    // 60 five-second units make 300 s, above the 120 s this firmware can hold, so the pager gets
    // 120 in whole seconds with the five-second flag (bit 3 of ScaleFlags) cleared.
    old.image.setOorTimer(60); // 300 s in five-second units
    old.image.setOorTimerFiveSecond(true);
    ASSERT_TRUE(commands::programPager(old.editor, old.session).success);
    // The two boxes are the timer warning and the success box.
    ASSERT_EQ(old.prompter.boxes.size(), 2u);
    EXPECT_EQ(old.prompter.boxes[0].text,
              "This Out of Range Timer of FW version only supports 10-120 seconds, please contact "
              "service center for further information.");
    EXPECT_EQ(old.pager.memory()[off::OorTimer] & 0x7F, 120);
    EXPECT_EQ(old.pager.memory()[off::ScaleFlags] & 0x08, 0);
}

TEST(ProgramPager, AddressesAdvanceAfterSuccess) {
    Bench b;
    b.state.autoIncDec = true;
    b.editor.click("chkAutoIncrementorDecrement");
    b.editor.enter("edtIncDec1");
    b.editor.setText("edtIncDec1", "2");
    b.editor.leave("edtIncDec1");
    b.state.autoIncDec = true;
    ASSERT_TRUE(commands::programPager(b.editor, b.session).success);
    // The pager is programmed with the current address 1234560; only after success does the image
    // move on by the entered step of 2, to 1234562.
    EXPECT_EQ(b.pager.image().capcodeAddress(0), 1234560u);
    EXPECT_EQ(b.image.capcodeAddress(0), 1234562u);
}

// A pager that acknowledges and completes a write but stores only its first `at` bytes. Without
// verify the run says it succeeded; with it, the read-back names the block and the first address
// that differs, and the pager is reported as partly written.
TEST(ProgramPager, VerifyCatchesAnAcknowledgedButLostWrite) {
    // The pager memory after a clean verified run; each case below compares against it.
    std::array<u8, sim::kMemorySize> good{};
    {
        Bench clean;
        const PagerOutcome r = commands::programPager(clean.editor, clean.session, true);
        ASSERT_TRUE(r.success) << clean.boxTexts()[0];
        EXPECT_EQ(clean.boxTexts(), std::vector<std::string>{kProgrammed});
        // Block 0, block 1, header and the data block (one read) come back before the reset.
        const auto ex = clean.exchanges();
        const std::vector<std::pair<Exchange, int>> tail = {
            {Exchange::Write, 0x06FF}, {Exchange::Read, 0x0000}, {Exchange::Read, 0x0100},
            {Exchange::Read, 0x0200},  {Exchange::Read, 0x0600}, {Exchange::Reset, 0}};
        ASSERT_GE(ex.size(), tail.size());
        EXPECT_EQ(std::vector(ex.end() - long(tail.size()), ex.end()), tail);
        // The data block is read back in one 320-byte read, although it was written in two frames.
        EXPECT_EQ(clean.pager.exchanges()[ex.size() - 2].count, 320);
        good = clean.pager.memory();
    }
    struct Case {
        int writeAddress;
        int lostFrom; // offset in the write from which nothing is stored
        const char* block;
    };
    for (const Case& c :
         {Case{0x0000, 18, "block 0"}, Case{0x0100, 0x30, "block 1"}, Case{0x0200, 7, "the header"},
          Case{0x0600, 0x10, "the data block"}, Case{0x06FF, 0x20, "the data block"}}) {
        for (const bool verify : {false, true}) {
            SCOPED_TRACE(std::string(c.block) + (verify ? " verified" : " unverified"));
            Bench b;
            const int differs = c.writeAddress + c.lostFrom;
            // The byte at the lost offset is inverted first, so a lost write surely leaves a wrong
            // value there. Without it, a lost byte that already equalled the good value would pass
            // verify.
            b.pager.poke(differs, static_cast<u8>(good[std::size_t(differs)] ^ 0xFF));
            b.pager.addFault(
                Fault{FaultKind::LostWrite, Exchange::Write, c.writeAddress, 0, c.lostFrom});
            const PagerOutcome r = commands::programPager(b.editor, b.session, verify);
            // Either way the pager holds a wrong byte.
            EXPECT_NE(b.pager.memory()[std::size_t(differs)], good[std::size_t(differs)]);
            if (!verify) {
                EXPECT_TRUE(r.success); // the risk verify is for
                EXPECT_EQ(b.boxTexts(), std::vector<std::string>{kProgrammed});
                continue;
            }
            EXPECT_FALSE(r.success);
            EXPECT_TRUE(r.partlyWritten);
            EXPECT_EQ(commands::statusOf(r), commands::CommandStatus::PartlyWritten);
            // A failed verify sends no reset.
            EXPECT_EQ(b.pager.countOf(Exchange::Reset), 0);
            const std::vector<MessageBox> expected = {
                MessageBox::error(verifyMismatchText(c.block, differs)),
                MessageBox::captioned("Warning", kPartlyWritten)};
            EXPECT_EQ(b.prompter.boxes, expected);
            EXPECT_EQ(b.gauge.last(), 0);
        }
    }
    // Example: the block 1 case loses from offset 0x30, so the first differing address is 0x0100 +
    // 0x30 = 0x0130, written with four hex digits.
    EXPECT_EQ(verifyMismatchText("block 1", 0x130),
              "Verify Fail: block 1 read back from the pager differs from what was written, "
              "first at address 0x0130.");
}

TEST(ProgramPager, AFailedReadBackIsAFailedPartlyWrittenRun) {
    Bench b;
    // The reads before the writes go through; the first read of block 0 is the read-back.
    b.pager.addFault(Fault{FaultKind::Silence, Exchange::Read, 0x0000, 1});
    const PagerOutcome r = commands::programPager(b.editor, b.session, true);
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.partlyWritten);
    EXPECT_EQ(b.pager.countOf(Exchange::Reset), 0);
    EXPECT_EQ(b.boxTexts(), (std::vector<std::string>{kVerifyReadFailed, kPartlyWritten}));
}

// Cuts a block into chunks of at most 255 bytes: 256 gives 255 + 1, 510 gives 255 + 255, and each
// chunk after the first starts 255 bytes further on.
TEST(ChunkTable, CutsIntoPiecesOf255) {
    auto lengths = [](int length) {
        std::vector<int> out;
        for (const Chunk& c : buildChunkTable(0x600, length))
            out.push_back(c.length);
        return out;
    };
    EXPECT_EQ(lengths(255), (std::vector<int>{255}));
    EXPECT_EQ(lengths(256), (std::vector<int>{255, 1}));
    EXPECT_EQ(lengths(510), (std::vector<int>{255, 255}));
    EXPECT_EQ(lengths(4), (std::vector<int>{4}));
    EXPECT_EQ(buildChunkTable(0x600, 320)[1].address, 0x600 + 255);
}
