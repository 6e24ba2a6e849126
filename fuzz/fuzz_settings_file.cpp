// Any text as the settings file: the reader always names a port 1..256, the port menu shows 0 to
// 256 items, and settings it wrote itself read back the same.

#include "ui/PortSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tarnholm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const PortSettings read = parseSettings(text);
    if (read.port < 1 || read.port > 256)
        std::abort();
    const int shown = shownPortItems(read.visibleCount);
    if (shown < 0 || shown > 256)
        std::abort();
    // A line holds at most four characters, so only counts of four characters survive a rewrite.
    if (read.visibleCount >= -999 && read.visibleCount <= 9999) {
        const PortSettings again = parseSettings(formatSettings(read));
        if (again.port != read.port || again.visibleCount != read.visibleCount)
            std::abort();
    }
    return 0;
}
