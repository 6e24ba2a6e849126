#include "TSerial.h"

#include "link/OpenFailure.h"
#include "link/PortNames.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

namespace tarnholm {

namespace {
Q_LOGGING_CATEGORY(lcSerial, "tarnholm.serial")

bool lineLost(QSerialPort::SerialPortError e) {
    return e == QSerialPort::ReadError || e == QSerialPort::WriteError ||
           e == QSerialPort::ResourceError;
}
} // namespace

QSerialPort::StopBits stopBitsFor(double stopBits) {
    if (stopBits == 1.5)
        return QSerialPort::OneAndHalfStop;
    if (stopBits == 2.0)
        return QSerialPort::TwoStop;
    return QSerialPort::OneStop;
}

QSerialPort::Parity parityFor(unsigned char code) {
    switch (code) {
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    case 3:
        return QSerialPort::MarkParity;
    case 4:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

TSerial::TSerial(std::string devicePath, std::string displayName, Prompter& prompter)
    : m_devicePath(std::move(devicePath)), m_displayName(std::move(displayName)),
      m_prompter(prompter) {}

TSerial::~TSerial() {
    Close();
}

bool TSerial::Open(int baudRate, unsigned char parity, unsigned char byteSize, double stopBits) {
    if (m_isOpen)
        Close();
    m_warning.clear();

    // Open the device a link points at under its own name, so that two names of one device
    // share the lock that keeps a second program off the port.
    if (const std::optional<OpenFailure> kind = refuseDeviceKind(m_devicePath)) {
        m_prompter.show(MessageBox::captioned(
            kPortCaption,
            openFailureMessage(*kind, m_displayName, m_devicePath, inspectAccess(m_devicePath)),
            BoxIcon::Error));
        return false;
    }
    QString path = QString::fromStdString(m_devicePath);
    if (const QString target = QFileInfo(path).canonicalFilePath(); !target.isEmpty())
        path = target;
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(path);
    if (!port->open(QIODevice::ReadWrite)) {
        const OpenFailure failure = port->error() == QSerialPort::DeviceNotFoundError
                                        ? OpenFailure::NotFound
                                        : diagnoseOpenFailure(m_devicePath);
        m_prompter.show(MessageBox::captioned(
            kPortCaption,
            openFailureMessage(failure, m_displayName, m_devicePath, inspectAccess(m_devicePath)),
            BoxIcon::Error));
        return false;
    }

    const auto dataBits = static_cast<QSerialPort::DataBits>(std::clamp<int>(byteSize, 5, 8));
    if (!port->setBaudRate(baudRate) || !port->setParity(parityFor(parity)) ||
        !port->setDataBits(dataBits) || !port->setStopBits(stopBitsFor(stopBits))) {
        port->close();
        return false;
    }
    // A pseudo-terminal or a bare three-wire adapter has no modem lines; the pager does not
    // need them to talk, so that is worth a warning, not a refusal.
    const bool dtr = port->setDataTerminalReady(true);
    const bool rts = port->setRequestToSend(true);
    if (!dtr || !rts) {
        m_warning = "DTR/RTS cannot be asserted on " + m_devicePath + ": " +
                    port->errorString().toStdString();
        port->clearError();
    }
    m_port = std::move(port);
    m_isOpen = true;
    return true;
}

bool TSerial::Close() {
    if (!m_port || !m_port->isOpen()) {
        m_isOpen = false;
        m_port.reset();
        return false;
    }
    m_port->close();
    m_port.reset();
    m_isOpen = false;
    return true;
}

void TSerial::dropOnLineLoss() {
    // The other end went away (an unplugged adapter, a closed pseudo-terminal). The port object
    // still claims to be open but every wait now fails at once: close it so the next operation
    // re-opens it or reports it.
    qCWarning(lcSerial, "%s: line lost (serial port error %d)", m_devicePath.c_str(),
              static_cast<int>(m_port->error()));
    m_port->close();
    m_isOpen = false;
}

bool TSerial::lineStillUp() {
    if (lineLost(m_port->error()) || !m_port->isOpen()) {
        dropOnLineLoss();
        return false;
    }
    m_port->clearError();
    return true;
}

bool TSerial::WriteByte(unsigned char b) {
    if (!m_isOpen)
        return false;
    const char c = static_cast<char>(b);
    if (m_port->write(&c, 1) != 1)
        return false;
    // Hand the byte to the driver at once; waiting for Qt's write notification costs about half
    // a millisecond per byte, which a 10 ms byte pause cannot afford.
    m_port->flush();
    if (m_port->bytesToWrite() == 0)
        return lineStillUp();
    QElapsedTimer timer;
    timer.start();
    while (m_port->bytesToWrite() > 0) {
        const qint64 left = kByteTimeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        m_port->waitForBytesWritten(static_cast<int>(std::min<qint64>(left, kSliceMs)));
        if (m_clock)
            m_clock->letEventsRun();
        if (!lineStillUp() || stopRequested(m_stop))
            return false;
    }
    return true;
}

bool TSerial::ReadByte(unsigned char& b) {
    if (!m_isOpen)
        return false;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Bytes that arrived together with the previous one are already buffered: waiting for
        // "new" data would miss them until the time-out.
        if (m_port->bytesAvailable() > 0) {
            char c = 0;
            if (!m_port->getChar(&c))
                return false;
            b = static_cast<unsigned char>(c);
            return true;
        }
        const qint64 left = kByteTimeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        m_port->waitForReadyRead(static_cast<int>(std::min<qint64>(left, kSliceMs)));
        if (m_clock)
            m_clock->letEventsRun();
        if (!lineStillUp() || stopRequested(m_stop))
            return false;
    }
}

bool TSerial::Purge() {
    if (!m_isOpen)
        return false;
    return m_port->clear(QSerialPort::AllDirections);
}

std::unique_ptr<TSerial> serialForPort(int n, const std::string& settingsDir, Prompter& prompter) {
    return std::make_unique<TSerial>(portDevice(n, settingsDir),
                                     PortDisplayNames().at(static_cast<std::size_t>(n - 1)),
                                     prompter);
}

bool reopenForOperation(TSerial& port) {
    port.Purge();
    port.Close();
    const bool opened = port.Open(1200, 0, 8, 1.0);
    port.Purge();
    if (opened)
        port.drainInput();
    return opened;
}

void TSerial::drainInput() {
    // A pager may still be sending the rest of an answer to an operation that was stopped (or a
    // program that was killed) a moment ago; those bytes would be taken for the answer to our
    // first command. They come one every 8.3 ms: a short silence means the line is quiet.
    constexpr int kQuietMs = 30;
    constexpr qint64 kLongestMs = 3000;
    QElapsedTimer timer;
    timer.start();
    while (m_isOpen && timer.elapsed() < kLongestMs) {
        if (!m_port->waitForReadyRead(kQuietMs) && m_port->bytesAvailable() == 0)
            break;
        m_port->clear(QSerialPort::Input);
        if (!lineStillUp() || stopRequested(m_stop))
            break;
    }
}

} // namespace tarnholm
