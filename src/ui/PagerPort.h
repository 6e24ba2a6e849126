#pragma once
// The port the window talks to the pager through, behind one small interface so that the window
// can run on a real serial port (TSerial and the real clock) or, in tests, on a simulated pager.

#include "codeplug/Prompter.h"
#include "link/BytePort.h"
#include "link/Clock.h"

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
};

// Makes the port object for a device; the display name ("COM1") is what its messages show.
// The object is created closed.
using PortFactory = std::function<std::unique_ptr<PagerPort>(
    const std::string& device, const std::string& displayName, Prompter& prompter)>;

// TSerial on the device with the window's clock, which lets paint and timer events run while it
// waits (never user input).
std::unique_ptr<PagerPort> serialPagerPort(const std::string& device,
                                           const std::string& displayName, Prompter& prompter);

} // namespace tarnholm
