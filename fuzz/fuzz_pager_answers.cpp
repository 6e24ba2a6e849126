// Any bytes as a pager's answers: Read Pager and Program Pager end with at most one message (plus
// the answered protocol-error boxes), never read or write outside their buffers, and a failed
// Read leaves the image as it was.

#include "editor/EditorModel.h"
#include "files/LoadSave.h"
#include "link/PagerSequences.h"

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const bool program = data[0] & 1;
    CodeplugImage image;
    EditorState state;
    startFromDefault(image, state);
    RecordingPrompter prompter; // Retry/Cancel boxes answer Cancel
    EditorModel editor(image, state, prompter);
    editor.refreshPage(0);
    const CodeplugImage before = image;
    VirtualClock clock;
    ScriptedPort port(data + 1, size - 1, clock);
    PagerLink link{state};
    NullProgress progress;
    PagerSession session{port, clock, link, editor, prompter, progress, {}};
    const SequenceOutcome out = program ? ProgramPager(session) : ReadPager(session);
    std::size_t messages = 0;
    for (const MessageBox& box : prompter.boxes)
        if (box.buttons == BoxButtons::Ok)
            ++messages;
    if (!out.success && messages > 1)
        std::abort();
    if (!program && !out.success && !(image == before))
        std::abort();
    return 0;
}
