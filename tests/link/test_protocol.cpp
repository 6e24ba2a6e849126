// The five exchanges against the simulated pager (and, where a byte-exact answer matters, a
// scripted port), all in virtual time.

#include "link/PagerProtocol.h"
#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace tarnholm;
using namespace tarnholm::sim;

namespace {

using Bytes = std::vector<u8>;

// Raw bytes of a string, for comparing against what a port was sent.
Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A virtual clock that also remembers every pause.
class PauseClock : public VirtualClock {
public:
    std::vector<int> pauses;
    // Records the pause before letting the base clock advance the virtual time by it.
    void sleepMs(int ms) override {
        pauses.push_back(ms);
        VirtualClock::sleepMs(ms);
    }
};

class RecordingProgress : public Progress {
public:
    std::vector<int> values;
    // Each gauge position passed in is kept in order.
    void setValue(int percent) override { values.push_back(percent); }
};

// Members start in declaration order, so pager and clock exist before port is built from them.
struct Bench {
    PauseClock clock;
    SimPager pager;
    SimPort port{pager, clock};
    PagerLink link;
    RecordingProgress progress;
    RecordingPrompter prompter;
};

// A port answering from a fixed script; -1 is a read that times out.
class ScriptPort : public BytePort {
public:
    ScriptPort(VirtualClock& clock, std::vector<int> script)
        : m_clock(clock), m_script(script.begin(), script.end()) {}
    // Purging always succeeds and every written byte is kept in sent.
    bool purge() override { return true; }
    bool writeByte(u8 b) override {
        sent.push_back(b);
        return true;
    }
    // Every call counts in reads. A negative entry, or an empty script, costs one read time-out on
    // the clock and returns false. A negative entry is consumed, while an empty script stays
    // empty, so every later read also times out.
    bool readByte(u8& b) override {
        ++reads;
        if (m_script.empty() || m_script.front() < 0) {
            if (!m_script.empty())
                m_script.pop_front();
            m_clock.advance(wire::ReadTimeoutMs);
            return false;
        }
        b = static_cast<u8>(m_script.front());
        m_script.pop_front();
        return true;
    }
    Bytes sent;
    int reads = 0;

private:
    VirtualClock& m_clock;
    std::deque<int> m_script;
};

} // namespace

TEST(Protocol, ReadOfOneByteSendsItsFrameAndChecksTheSum) {
    Bench b;
    // 0x0123 is put into the simulated pager's memory so the read has a known answer.
    b.pager.poke(0x0123, 0x05);
    EXPECT_EQ(ReadBlock(b.port, b.clock, b.link, b.progress, 0x0123, 1), LinkResult::Success);
    // The read frame is 0x72, the address high byte first, then the count minus one as two bytes
    // (here 0x00 0x00 for one byte).
    EXPECT_EQ(b.port.sent, (Bytes{0x72, 0x01, 0x23, 0x00, 0x00}));
    // rxBuffer holds the data, then the two check bytes, high byte first; for one byte 0x05 the
    // sum is 0x0005.
    EXPECT_EQ(b.link.rxBuffer[0], 0x05);
    EXPECT_EQ(b.link.rxBuffer[1], 0x00);
    EXPECT_EQ(b.link.rxBuffer[2], 0x05);
    EXPECT_EQ(b.link.rxBuffer[3], 0x00); // cleared before the read
    // Six 10 ms pauses are taken, and with the default mode the gauge is never moved.
    EXPECT_EQ(b.clock.pauses, (std::vector<int>{10, 10, 10, 10, 10, 10}));
    EXPECT_TRUE(b.progress.values.empty());
}

TEST(Protocol, WriteOfThePagerIdSendsTheNineByteFrame) {
    Bench b;
    b.pager.setPagerId(0x0F, 0x0F);
    b.link.txBuffer[0] = 0x0F;
    b.link.txBuffer[1] = 0xF0;
    EXPECT_EQ(WriteBlock(b.port, b.clock, b.link, b.progress, 0x020C, 2), LinkResult::Success);
    // The write frame is 0x77, the address, the count minus one (0x0001), the data, then the sum
    // of the data bytes 0x0F + 0xF0 = 0x00FF, high byte first.
    EXPECT_EQ(b.port.sent, (Bytes{0x77, 0x02, 0x0C, 0x00, 0x01, 0x0F, 0xF0, 0x00, 0xFF}));
    EXPECT_EQ(b.pager.memory()[0x020C], 0x0F);
    EXPECT_EQ(b.pager.memory()[0x020D], 0xF0);
    // Nine 10 ms pauses, one per frame byte, then a 500 ms pause before the completion is awaited.
    std::vector<int> pauses(9, 10);
    pauses.push_back(500);
    EXPECT_EQ(b.clock.pauses, pauses);
}

TEST(Protocol, WriteWithoutCompletionGivesFourAfterTenSeconds) {
    Bench b;
    // The pager acknowledges the write but never sends its completion byte.
    b.pager.addFault({FaultKind::NoCompletion, Exchange::Write});
    b.link.txBuffer[0] = 0x42;
    const auto start = b.clock.ticksMs();
    EXPECT_EQ(WriteBlock(b.port, b.clock, b.link, b.progress, 0x0100, 1), LinkResult::BadCheck);
    // 8 bytes paced at 10 ms, the 500 ms pause, then the whole completion time-out.
    EXPECT_GE(b.clock.ticksMs() - start, 80 + 500 + wire::CompletionTimeoutMs);
}

TEST(Protocol, CompletionMayFollowATimedOutReadAndMayBe0C) {
    PauseClock clock;
    PagerLink link;
    NullProgress progress;
    // ACK, a 5.2 s silence, a stray byte, then 0x0C: still within the ten seconds.
    ScriptPort port(clock, {0x06, -1, 0x33, 0x0C});
    // The stray 0x33 and the timed-out read do not end the completion wait, and 0x0C counts as a
    // completion.
    EXPECT_EQ(WriteBlock(port, clock, link, progress, 0x0000, 1), LinkResult::Success);

    Bench b;
    // The simulated pager answers the completion with 0x0C instead of its default byte.
    b.pager.setCompletionByte(0x0C);
    EXPECT_EQ(WriteBlock(b.port, b.clock, b.link, b.progress, 0x0100, 4), LinkResult::Success);
}

TEST(Protocol, WriteToALineThatDiesAfterTheAckStillEndsAfterTheTimeOut) {
    // The port fails every read at once; the completion wait must neither spin forever nor
    // end early.
    Bench b;
    class DeadAfterAck : public BytePort {
    public:
        bool purge() override { return true; }
        bool writeByte(u8) override { return true; }
        // Only the first read succeeds, with ACK; every later read fails at once without moving
        // the clock, so only WriteBlock's own pauses can bring the clock to the time-out.
        bool readByte(u8& v) override {
            if (acked)
                return false;
            acked = true;
            v = wire::Ack;
            return true;
        }
        bool acked = false;
    } port;
    // A plain clock separate from the bench's, read below to see how long the write waited.
    VirtualClock clock;
    EXPECT_EQ(WriteBlock(port, clock, b.link, b.progress, 0, 1), LinkResult::BadCheck);
    EXPECT_GE(clock.ticksMs(), wire::CompletionTimeoutMs);
}

TEST(Protocol, VersionAnswerSetsFirmwareVersionAndLabel) {
    Bench b;
    // The six digits after the 11-character prefix, 010204, are read as the decimal number 10204.
    b.pager.setFirmwareText("TPS-PAGER  010204");
    EXPECT_EQ(QueryVersion(b.port, b.clock, b.link), LinkResult::Success);
    EXPECT_EQ(b.link.learnt.firmwareVersion, 10204);
    EXPECT_EQ(b.link.learnt.firmwareText, "TPS-PAGER  010204");
    // The query is four bytes, each followed by a 25 ms pause.
    EXPECT_EQ(b.port.sent, bytesOf("SUjV"));
    EXPECT_EQ(b.clock.pauses, (std::vector<int>{25, 25, 25, 25}));
}

TEST(Protocol, VersionAnswersThatCannotBeUsedGiveZero) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Cases: the text is one digit short, holds a letter or a zero byte among the digits, or has a
    // count of 50, which is above the limit of 49.
    const Case cases[] = {
        {"sixteen characters", "TPS-PAGER  01020"},
        {"letter among the digits", "TPS-PAGER  01A204"},
        {"zero byte among the digits", std::string("TPS-PAGER  010\0"
                                                   "04",
                                                   17)},
        {"count above 49", std::string(50, '1')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        // The value 777 set beforehand shows that a failed query leaves the learnt version as it
        // was.
        b.link.learnt.firmwareVersion = 777;
        b.pager.setFirmwareText(c.text);
        EXPECT_EQ(QueryVersion(b.port, b.clock, b.link), LinkResult::Failed);
        EXPECT_EQ(b.link.learnt.firmwareVersion, 777);
    }
}

TEST(Protocol, NakInsideVersionTextGivesTwoWithoutReadingTheCheckByte) {
    VirtualClock clock;
    PagerLink link;
    // A count of 17, four text characters, then NAK (0x15) in place of the fifth character; the
    // rest of the script is never read.
    std::vector<int> script{17, 'T', 'P', 'S', '-', 0x15, 'A', 'B', 0x00};
    ScriptPort port(clock, script);
    EXPECT_EQ(QueryVersion(port, clock, link), LinkResult::Nak);
    // Six reads: the count, four characters and the NAK.
    EXPECT_EQ(port.reads, 6);
    // Only the four 25 ms send pauses passed, so no read waited for its time-out.
    EXPECT_EQ(clock.ticksMs(), 4 * 25); // no read waited
}

TEST(Protocol, NonDigitStampReadsAsZeros) {
    Bench b;
    // The pager's stamp has a letter among its digits, and the link's stamp is set beforehand to
    // show it is overwritten.
    b.pager.setStamp("01A209");
    b.link.learnt.stamp = "999999";
    EXPECT_EQ(ReadStamp(b.port, b.clock, b.link), LinkResult::Success);
    // The stamp is read as six bytes at 0x01F7, so the count field is 0x0005.
    EXPECT_EQ(b.port.sent, (Bytes{0x72, 0x01, 0xF7, 0x00, 0x05}));
    // One non-digit makes the whole stamp "000000" with value 0, while ownStamp is still set to
    // 10209.
    EXPECT_EQ(b.link.learnt.stamp, "000000");
    EXPECT_EQ(b.link.learnt.stampValue, 0);
    EXPECT_EQ(b.link.learnt.ownStamp, 10209);

    Bench later;
    later.pager.setStamp("010210");
    EXPECT_EQ(ReadStamp(later.port, later.clock, later.link), LinkResult::Success);
    EXPECT_EQ(later.link.learnt.stampValue, 10210);
}

TEST(Protocol, NonDigitStampIsStillSubjectToItsCheckBytes) {
    VirtualClock clock;
    PagerLink link;
    // ACK, six stamp characters with a letter, then check bytes 0x01 0x00 that do not match their
    // sum.
    const std::vector<int> script{0x06, '0', '1', 'A', '2', '0', '9', 0x01, 0x00};
    ScriptPort port(clock, script);
    EXPECT_EQ(ReadStamp(port, clock, link), LinkResult::BadCheck);
    // A failed check leaves the stamp untouched even though its text would have been replaced
    // anyway.
    EXPECT_EQ(link.learnt.stamp, "000000"); // unchanged default
}

TEST(Protocol, UnknownResetAnswerSendsTheCommandExactlyTwice) {
    struct Case {
        const char* name;
        std::vector<Bytes> answers;
        LinkResult expected;
    };
    // The pager's answers are given per sending of the command: an unknown '?' or a NAK makes
    // SendCommand send it once more, and only ACK the second time succeeds.
    const Case cases[] = {
        {"understood the second time", {{'?'}, {0x06}}, LinkResult::Success},
        {"never understood", {{'?'}, {'?'}}, LinkResult::Failed},
        {"silent the second time", {{0x15}, {}}, LinkResult::Failed},
        {"a known non-ACK answer the second time", {{'?'}, {'X'}}, LinkResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.pager.setResetAnswers(c.answers);
        EXPECT_EQ(SendCommand(b.port, b.clock, b.link, b.prompter), c.expected);
        // However the second answer turns out, the command is never sent a third time.
        EXPECT_EQ(b.pager.countOf(Exchange::Reset), 2);
        EXPECT_EQ(b.port.sent, bytesOf("SQorRSTSQorRST"));
        // Fourteen bytes are sent in all, each followed by a 50 ms pause.
        EXPECT_EQ(b.clock.pauses, std::vector<int>(14, 50));
    }
}

TEST(Protocol, ResetAnswersOfTheRecognisedSetAreDecidedAtOnce) {
    // These answers are judged after the first sending: ACK succeeds and the other four fail, and
    // the command is not repeated.
    for (u8 answer : {u8('0'), u8('>'), u8('X'), u8('I'), u8(0x06)}) {
        Bench b;
        b.pager.setResetAnswers({{answer}});
        EXPECT_EQ(SendCommand(b.port, b.clock, b.link, b.prompter),
                  answer == 0x06 ? LinkResult::Success : LinkResult::Failed)
            << int(answer);
        EXPECT_EQ(b.pager.countOf(Exchange::Reset), 1);
    }
}

TEST(Protocol, ModelAnswerIsShownInAPlainBox) {
    Bench b;
    b.pager.setResetAnswers({SimPager::modelAnswer()});
    EXPECT_EQ(SendCommand(b.port, b.clock, b.link, b.prompter), LinkResult::Success);
    ASSERT_EQ(b.prompter.boxes.size(), 1u);
    // The model answer is shown to the user in one plain box and counts as success.
    EXPECT_EQ(b.prompter.boxes[0], MessageBox::plain("RQ739-FVRZ  SIM 01"));

    Bench wrong;
    Bytes other = SimPager::modelAnswer();
    // One character changed makes the answer unknown: it fails and no box is shown.
    other[3] = '8'; // "RQ7 8..."
    wrong.pager.setResetAnswers({other});
    EXPECT_EQ(SendCommand(wrong.port, wrong.clock, wrong.link, wrong.prompter), LinkResult::Failed);
    EXPECT_TRUE(wrong.prompter.boxes.empty());

    Bench cut;
    // An answer cut short after four characters also fails.
    cut.pager.setResetAnswers({Bytes{'R', 'Q', '7', '3'}});
    EXPECT_EQ(SendCommand(cut.port, cut.clock, cut.link, cut.prompter), LinkResult::Failed);
}

// Every result of every exchange, each produced by a fault of the pager or the line.
TEST(Protocol, EveryResultOfEveryExchangeIsReachedByAFault) {
    enum class Prim { Version, Stamp, Read, Write, Reset };
    struct Case {
        const char* name;
        Prim prim;
        std::function<void(Bench&)> inject;
        LinkResult expected;
    };
    // Each helper returns an injector run on a fresh bench before the exchange. fault(kind, on,
    // at) adds one fault to the pager, passing at as its last field.
    auto fault = [](FaultKind kind, Exchange on, int at = -1) {
        return [=](Bench& b) { b.pager.addFault({kind, on, -1, 0, at}); };
    };
    auto deadLine = [](Bench& b) { b.port.hangUp(); };
    auto none = [](Bench&) {};
    auto resets = [](std::vector<Bytes> a) {
        return [=](Bench& b) { b.pager.setResetAnswers(a); };
    };
    using F = FaultKind;
    using E = Exchange;
    using R = LinkResult;
    const Case cases[] = {
        {"version ok", Prim::Version, none, R::Success},
        {"version dead line", Prim::Version, deadLine, R::Failed},
        {"version silence", Prim::Version, fault(F::Silence, E::Version), R::Failed},
        {"version empty count", Prim::Version, fault(F::WrongFirstByte, E::Version), R::Failed},
        {"version bad check byte", Prim::Version, fault(F::WrongSum, E::Version), R::Failed},
        {"version hang-up in text", Prim::Version, fault(F::HangUp, E::Version), R::Failed},
        {"version NAK in text", Prim::Version, fault(F::Nak, E::Version, 3), R::Nak},

        {"stamp ok", Prim::Stamp, none, R::Success},
        {"stamp dead line", Prim::Stamp, deadLine, R::Failed},
        {"stamp NAK", Prim::Stamp, fault(F::Nak, E::Read), R::Nak},
        {"stamp silence", Prim::Stamp, fault(F::Silence, E::Read), R::NoAnswer},
        {"stamp hang-up mid-answer", Prim::Stamp, fault(F::HangUp, E::Read, 4), R::NoAnswer},
        {"stamp bad sum", Prim::Stamp, fault(F::WrongSum, E::Read), R::BadCheck},
        {"stamp wrong first byte", Prim::Stamp, fault(F::WrongFirstByte, E::Read),
         R::UnexpectedByte},

        {"read ok", Prim::Read, none, R::Success},
        {"read dead line", Prim::Read, deadLine, R::Failed},
        {"read NAK", Prim::Read, fault(F::Nak, E::Read), R::Nak},
        {"read silence", Prim::Read, fault(F::Silence, E::Read), R::NoAnswer},
        {"read hang-up mid-block", Prim::Read, fault(F::HangUp, E::Read), R::NoAnswer},
        {"read bad sum", Prim::Read, fault(F::WrongSum, E::Read), R::BadCheck},
        {"read wrong first byte", Prim::Read, fault(F::WrongFirstByte, E::Read), R::UnexpectedByte},

        {"write ok", Prim::Write, none, R::Success},
        {"write dead line", Prim::Write, deadLine, R::Failed},
        {"write hang-up mid-frame", Prim::Write, fault(F::HangUp, E::Write), R::Failed},
        {"write NAK", Prim::Write, fault(F::Nak, E::Write), R::Nak},
        {"write frame found corrupted", Prim::Write, fault(F::WrongSum, E::Write), R::Nak},
        {"write silence", Prim::Write, fault(F::Silence, E::Write), R::NoAnswer},
        {"write no completion", Prim::Write, fault(F::NoCompletion, E::Write), R::BadCheck},
        {"write wrong first byte", Prim::Write, fault(F::WrongFirstByte, E::Write),
         R::UnexpectedByte},

        {"reset ok", Prim::Reset, none, R::Success},
        {"reset dead line", Prim::Reset, deadLine, R::Failed},
        {"reset silence", Prim::Reset, fault(F::Silence, E::Reset), R::Failed},
        {"reset hang-up", Prim::Reset, fault(F::HangUp, E::Reset), R::Failed},
        {"reset answered 0", Prim::Reset, resets({{'0'}}), R::Failed},
        {"reset NAK twice", Prim::Reset, fault(F::Nak, E::Reset), R::Failed},
        {"model answer", Prim::Reset, resets({SimPager::modelAnswer()}), R::Success},
        {"NAK in model answer", Prim::Reset, resets({{'R', 'Q', '7', 0x15}}), R::Nak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        // txBuffer holds 0xA0..0xAF, so a write stores 0xA0 at 0x0100.
        for (int i = 0; i < 16; ++i)
            b.link.txBuffer[static_cast<std::size_t>(i)] = static_cast<u8>(0xA0 + i);
        c.inject(b);
        LinkResult r = LinkResult::Failed;
        switch (c.prim) {
        case Prim::Version:
            r = QueryVersion(b.port, b.clock, b.link);
            break;
        case Prim::Stamp:
            r = ReadStamp(b.port, b.clock, b.link);
            break;
        case Prim::Read:
            r = ReadBlock(b.port, b.clock, b.link, b.progress, 0x0100, 16);
            break;
        case Prim::Write:
            r = WriteBlock(b.port, b.clock, b.link, b.progress, 0x0100, 16);
            break;
        case Prim::Reset:
            r = SendCommand(b.port, b.clock, b.link, b.prompter);
            break;
        }
        EXPECT_EQ(r, c.expected);
        if (c.prim == Prim::Write) {
            // The pager's memory at 0x0100 reads 0xA0 in the success case only; every failed
            // write, including the missing completion, leaves another value there.
            EXPECT_EQ(b.pager.memory()[0x0100] == 0xA0, c.expected == R::Success);
        }
    }
}

TEST(Protocol, BlockReadReturnsThePagerMemoryAndMovesTheGauge) {
    Bench b;
    // Total of 515 positions; the gauge values below divide by it.
    b.link.progressTotal = 4 + 511;
    ASSERT_EQ(ReadBlock(b.port, b.clock, b.link, b.progress, 0x0100, 255, ProgressMode::Block1),
              LinkResult::Success);
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(b.link.rxBuffer[static_cast<std::size_t>(i)],
                  b.pager.memory()[static_cast<std::size_t>(0x100 + i)]);
    // 255 data bytes plus two check bytes give 257 gauge updates.
    ASSERT_EQ(b.progress.values.size(), 257u); // data and both check bytes
    EXPECT_EQ(b.progress.values.front(), 50);  // 256 / 515 = 49.7 %
    EXPECT_EQ(b.progress.values.back(), 99);   // 512 / 515 = 99.4 %
    // Events are run once during this Block1 read.
    EXPECT_EQ(b.clock.eventRuns, 1);
}

TEST(Protocol, GaugePositions) {
    // Reading rounds to the nearest integer, halves up; writing truncates over total + 7 and
    // starts at the first data byte.
    EXPECT_EQ(readGauge(ProgressMode::Block0, 1, 200), 1); // 0.5 %
    EXPECT_EQ(readGauge(ProgressMode::Block0, 0, 515), 0);
    EXPECT_EQ(readGauge(ProgressMode::DataBlock, 3, 515), 100);
    // No gauge in mode None or with a total of 0, so nothing divides by zero.
    EXPECT_EQ(readGauge(ProgressMode::None, 10, 515), std::nullopt);
    EXPECT_EQ(readGauge(ProgressMode::Block0, 10, 0), std::nullopt);
    // Frame positions 0..4 (command, address and count) give no gauge.
    EXPECT_EQ(writeGauge(ProgressMode::Block0, 0, 4, 515), std::nullopt);
    EXPECT_EQ(writeGauge(ProgressMode::Block0, 0, 5, 515), 0);      // 5 / 522
    EXPECT_EQ(writeGauge(ProgressMode::Block1, 0, 5, 515), 50);     // 261 / 522
    // The DataBlock mode for block 1 counts 255 + 5 + 511 = 771 positions over 1500 + 7, truncated
    // to 51.
    EXPECT_EQ(writeGauge(ProgressMode::DataBlock, 1, 5, 1500), 51); // 771 / 1507
}

TEST(Protocol, WriteGaugeAndEventsFollowTheMode) {
    Bench b;
    b.link.progressTotal = 2000;
    ASSERT_EQ(
        WriteBlock(b.port, b.clock, b.link, b.progress, 0x0600, 10, ProgressMode::DataBlock, 2),
        LinkResult::Success);
    // Ten data bytes plus two check bytes are frame positions 5..16.
    ASSERT_EQ(b.progress.values.size(), 12u); // frame bytes 5..16
    // For block 2 this is 1026 * 100 / 2007 = 51 after truncation.
    EXPECT_EQ(b.progress.values.front(), (255 * 2 + 5 + 511) * 100 / 2007);
    EXPECT_EQ(b.clock.eventRuns, 1);

    Bench block0;
    ASSERT_EQ(WriteBlock(block0.port, block0.clock, block0.link, block0.progress, 0, 4,
                         ProgressMode::Block0),
              LinkResult::Success);
    // Writing block 0 in Block0 mode runs no events.
    EXPECT_EQ(block0.clock.eventRuns, 0);
}

TEST(Protocol, AnswerChecks) {
    const u8 one[] = {0x05};
    // A lone 0x05 matches check bytes 0x00 high and 0x05 low.
    EXPECT_TRUE(transferSumMatches(one, 1, 0x00, 0x05));
    const u8 id[] = {0x0F, 0xF0};
    EXPECT_EQ(transferSum(id, 2), 0x00FF);
    std::vector<u8> many(300, 0xFF); // 300 x 255 = 76500 = 0x12AD4: kept to 16 bits
    EXPECT_EQ(transferSum(many.data(), 300), 0x2AD4);
    // 0xFF + 0x02 = 0x101, and the check byte 0x01 is the low byte of that sum.
    EXPECT_EQ(versionCheckByte("\xFF\x02"), 0x01);
    // Text after the six digits is allowed; text with only five digits there gives no version.
    EXPECT_EQ(firmwareVersionFromText("TPS-PAGER  010209 extra"), 10209);
    EXPECT_EQ(firmwareVersionFromText("TPS-PAGER  01020"), std::nullopt);
    const u8 stamp[] = {'0', '1', '0', '2', '0', '9'};
    EXPECT_EQ(stampTextOf(stamp), "010209");
    const u8 bad[] = {'0', '1', ' ', '2', '0', '9'};
    // A space among the digits makes the whole stamp "000000".
    EXPECT_EQ(stampTextOf(bad), "000000");
    EXPECT_EQ(stampValue("010210"), 10210);
    // stampValue needs six digits; five give 0.
    EXPECT_EQ(stampValue("01021"), 0);
}

TEST(Protocol, CountsOutsideTheBuffersAreProgrammingErrors) {
    Bench b;
    // A count of 0, a read of 2199 bytes and a write of 2194 bytes throw std::out_of_range.
    EXPECT_THROW(ReadBlock(b.port, b.clock, b.link, b.progress, 0, 0), std::out_of_range);
    EXPECT_THROW(ReadBlock(b.port, b.clock, b.link, b.progress, 0, 2199), std::out_of_range);
    EXPECT_THROW(WriteBlock(b.port, b.clock, b.link, b.progress, 0, 2194), std::out_of_range);
}
