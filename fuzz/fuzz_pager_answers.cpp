// Any bytes as a pager's answers: Read Pager and Program Pager end with at most one message (plus
// the answered protocol-error boxes and the note on what state the pager is left in), never read
// or write outside their buffers, and a failed Read leaves the image as it was. Seeds:
// fuzz/corpus/pager_answers (fuzz/record-pager-answers).

#include "files/LoadSave.h"
#include "link/PagerSequences.h"
#include "patches/Patches.h"

#include <cstdlib>
#include <vector>

using namespace tarnholm;

namespace {

// Answers every read with the next fuzz byte; silence once they run out.
class ScriptedPort : public BytePort {
public:
    ScriptedPort(const std::uint8_t* data, std::size_t size, VirtualClock& clock)
        : m_data(data), m_size(size), m_clock(clock) {}
    bool purge() override { return true; }
    bool writeByte(std::uint8_t) override { return true; }
    bool readByte(std::uint8_t& b) override {
        if (m_pos >= m_size) {
            m_clock.advance(5200);
            return false;
        }
        b = m_data[m_pos++];
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    VirtualClock& m_clock;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Program Pager goes on to install the patch images of firmware 10204 and later.
    configurePatches(PatchStore::withStandIns());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const bool program = data[0] & 1;
    PagerJob job;
    startFromDefault(job.image, job.data);
    RecordingPrompter prompter;
    prompter.fallback = Answer::Cancel; // a protocol-error box ends the run
    VirtualClock clock;
    ScriptedPort port(data + 1, size - 1, clock);
    PagerLink link;
    NullProgress progress;
    PagerSession session{port, clock, link, prompter, progress, {}};
    const PagerOutcome out = program ? ProgramPager(job, session) : ReadPager(job, session);
    std::size_t messages = 0;
    for (const MessageBox& box : prompter.boxes)
        if (box.buttons == BoxButtons::Ok && box.text != kPartlyWritten &&
            box.text != kStoppedUntouched && box.text != kResetUnconfirmed)
            ++messages;
    if (!out.success && messages > 1)
        std::abort();
    if (!program && !out.success && (out.imageChanged || !(out.image == job.image)))
        std::abort();
    return 0;
}
