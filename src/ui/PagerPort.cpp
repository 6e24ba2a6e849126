#include "PagerPort.h"

#include "link/RealClock.h"
#include "link/TSerial.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tarnholm {

namespace {

class SerialPagerPort : public PagerPort {
public:
    SerialPagerPort(const std::string& device, const std::string& displayName, Prompter& prompter)
        : m_serial(device, displayName, prompter) {
        // Paint and timer events between slices keep the window drawn and the gauge moving; the
        // window is disabled meanwhile, and user input waits in the queue.
        m_clock.setSliceHook(
            [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        m_serial.setClock(&m_clock);
    }

    BytePort& bytes() override { return m_serial; }
    Clock& clock() override { return m_clock; }
    bool open() override { return m_serial.Open(1200, 0, 8, 1.0); }
    bool reopen() override { return reopenForOperation(m_serial); }
    bool isOpen() const override { return m_serial.IsOpen(); }
    void setStopToken(const StopToken* stop) override {
        m_clock.setStopToken(stop);
        m_serial.setStopToken(stop);
    }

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
