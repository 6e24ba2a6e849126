#pragma once
// The port the window talks to the pager through, behind one small interface so that the window
// can run on a real serial port (TSerial and the real clock) or, in tests, on a simulated pager.

#include "codeplug/Prompter.h"
#include "link/BytePort.h"
#include "link/Clock.h"
#include "link/StopToken.h"

#include <functional>
#include <memory>
#include <string>

namespace tarnholm {

class PagerPort {
public:
    virtual ~PagerPort() = default;
    virtual BytePort& bytes() = 0;
    virtual Clock& clock() = 0;
    // Opens the port at 1200 8N1; a failure has shown its box.
    virtual bool open() = 0;
    // Purge, Close, Open, Purge before every operation; false when the port could not be opened.
    virtual bool reopen() = 0;
    virtual bool isOpen() const = 0;
    // The token that ends the port's waits and the clock's pauses early; the window shares one
    // with the link, so a stop asked for lands at the next byte boundary or slice.
    virtual void setStopToken(const StopToken* /*stop*/) {}
};

// Makes the port object for a device; the display name ("COM1") is what its messages show.
// The object is created closed.
using PortFactory = std::function<std::unique_ptr<PagerPort>(
    const std::string& device, const std::string& displayName, Prompter& prompter)>;

// TSerial on the device with the window's clock: every wait is cut into slices of at most 20 ms,
// after each of which paint and timer events run (never user input).
std::unique_ptr<PagerPort> serialPagerPort(const std::string& device,
                                           const std::string& displayName, Prompter& prompter);

} // namespace tarnholm
