// Any text as a codeplug file: the reader either accepts it or shows exactly one message, and a
// rejected text leaves the image as it was.

#include "files/CodeplugFile.h"
#include "files/LoadSave.h"

#include <cstdlib>
#include <string>

using namespace tarnholm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CodeplugImage image;
    PagerData state;
    startFromDefault(image, state);
    const CodeplugImage before = image;
    FileBuffers buffers;
    buffers.text.assign(reinterpret_cast<const char*>(data), size);
    RecordingPrompter prompter;
    NullProgress progress;
    const bool accepted = readCodeplugText(buffers, image, state, prompter, progress);
    if (!accepted && (prompter.boxes.size() != 1 || !(image == before)))
        std::abort();
    if (accepted && !prompter.boxes.empty())
        std::abort();
    return 0;
}
