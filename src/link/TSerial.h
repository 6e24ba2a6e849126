#pragma once
// One serial port to the pager, moved byte by byte with the fixed time-outs of the link: each
// byte read or written waits at most 5200 ms, in slices of at most 20 ms: after each slice the
// session's clock may let window events run (the window's clock does, so a silent pager never
// freezes it), and a stop asked for by the session ends the wait. The port itself pumps no events.

#include "codeplug/Prompter.h"
#include "link/BytePort.h"
#include "link/Clock.h"
#include "link/StopToken.h"

#include <QSerialPort>

#include <memory>
#include <string>

namespace tarnholm {

class TSerial : public BytePort {
public:
    // devicePath is what the operating system opens; displayName ("COM1") is what messages show.
    TSerial(std::string devicePath, std::string displayName, Prompter& prompter);
    ~TSerial() override;
    TSerial(const TSerial&) = delete;
    TSerial& operator=(const TSerial&) = delete;

    // Every caller passes 1200 baud, parity 0 (none), 8 data bits, 1.0 stop bits.
    bool Open(int baudRate, unsigned char parity, unsigned char byteSize, double stopBits);
    bool Close();
    bool WriteByte(unsigned char b);
    bool ReadByte(unsigned char& b);
    bool Purge();
    // Discards input until the line has been quiet for a moment (at most a few seconds).
    void drainInput();
    bool IsOpen() const { return m_isOpen; }

    const std::string& DisplayName() const { return m_displayName; }
    const std::string& DevicePath() const { return m_devicePath; }
    // The last thing the port noted without failing (e.g. a device without modem lines, as every
    // pseudo-terminal is); the command-line tool shows it with -v.
    const std::string& lastWarning() const { return m_warning; }

    // Ends waits early when the token asks the session to stop.
    void setStopToken(const StopToken* stop) { m_stop = stop; }
    // The clock whose letEventsRun() is called after each slice of a wait.
    void setClock(Clock* clock) { m_clock = clock; }

    static constexpr int kByteTimeoutMs = 5200;
    static constexpr int kSliceMs = 20;

private:
    // The byte pipe the protocol sees: the operations above, reached only through BytePort.
    bool purge() override { return Purge(); }
    bool writeByte(std::uint8_t b) override { return WriteByte(b); }
    bool readByte(std::uint8_t& b) override { return ReadByte(b); }

    void dropOnLineLoss();
    bool lineStillUp();

    std::string m_devicePath;
    std::string m_displayName;
    Prompter& m_prompter;
    std::unique_ptr<QSerialPort> m_port;
    bool m_isOpen = false;
    std::string m_warning;
    const StopToken* m_stop = nullptr;
    Clock* m_clock = nullptr;
};

// Port n (1..256) of this platform, shown as "COMn"; created closed.
std::unique_ptr<TSerial> serialForPort(int n, const std::string& settingsDir, Prompter& prompter);

// What Read Pager and Program Pager do before every operation: Purge, Close, Open at 1200 baud,
// no parity, 8 data bits, 1 stop bit, Purge. So a port that was unplugged and plugged in again
// is picked up by the next operation. False when the port could not be opened (it has shown why).
bool reopenForOperation(TSerial& port);

// Stop-bit argument to the setting: 1.5 and 2.0 as given, everything else one stop bit.
QSerialPort::StopBits stopBitsFor(double stopBits);
// Parity code (0 none, 1 odd, 2 even, 3 mark, 4 space) to the setting; unknown codes give none.
QSerialPort::Parity parityFor(unsigned char code);

} // namespace tarnholm
