#include "PagerPort.h"

#include "link/RealClock.h"
#include "link/TSerial.h"

namespace tarnholm {

namespace {

class SerialPagerPort : public PagerPort {
public:
    SerialPagerPort(const std::string& device, const std::string& displayName, Prompter& prompter)
        : m_serial(device, displayName, prompter) {}

    BytePort& bytes() override { return m_serial; }
    Clock& clock() override { return m_clock; }
    bool open() override { return m_serial.Open(1200, 0, 8, 1.0); }
    bool reopen() override { return reopenForOperation(m_serial); }
    bool isOpen() const override { return m_serial.IsOpen(); }

private:
    TSerial m_serial;
    RealClock m_clock;
};

} // namespace

std::unique_ptr<PagerPort> serialPagerPort(const std::string& device,
                                           const std::string& displayName, Prompter& prompter) {
    return std::make_unique<SerialPagerPort>(device, displayName, prompter);
}

} // namespace tarnholm
