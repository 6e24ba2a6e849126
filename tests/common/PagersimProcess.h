#pragma once
// One running tarnholm-pagersim for a test; stopped with SIGTERM when the test ends.

#include <QProcess>
#include <QStringList>

class PagersimProcess {
public:
    PagersimProcess(const QString& program, const QStringList& args) {
        m_process.setProgram(program);
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (m_process.waitForStarted(5000))
            while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
            }
        device = QString::fromUtf8(m_process.readLine().trimmed());
    }
    ~PagersimProcess() { stop(); }
    PagersimProcess(const PagersimProcess&) = delete;
    PagersimProcess& operator=(const PagersimProcess&) = delete;

    // SIGTERM; true when the simulator ended cleanly.
    bool stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    QString device; // the pseudo-terminal the simulator printed; empty when it did not start

private:
    QProcess m_process;
};
