/*
 * Asks candidate serial ports for a pager all at once and turns the answers into text, JSON and
 * one chosen port. probePorts starts one QThread per candidate, and each thread runs probeOne on
 * its own element of a pre-sized report vector. All threads share one StopToken, which is
 * requested after a single shared deadline, and every thread is then joined before the reports are
 * returned. findPagerPort runs that probe over every port, notes each skipped port on stderr, and
 * returns a port only when exactly one answers.
 */
#include "PortProbe.h"

#include "JsonResult.h"

#include "link/OpenFailure.h"
#include "link/RealClock.h"
#include "link/StopToken.h"
#include "link/TSerial.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QSerialPortInfo>
#include <QThread>

#include <cstdio>
#include <memory>

namespace tarnholm::cli {

namespace {

// An empty string becomes JSON null rather than "", so a missing firmware or note reads as absent.
QJsonValue textOrNull(const std::string& text) {
    return text.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(text));
}

// Silent falls through to the return after the switch, so it and any value outside the named cases
// give "silent".
const char* stateName(ProbeState state) {
    switch (state) {
    case ProbeState::Answered:
        return "answered";
    case ProbeState::Busy:
        return "busy";
    case ProbeState::Unavailable:
        return "unavailable";
    case ProbeState::Silent:
        break;
    }
    return "silent";
}

// One port: opened as every operation opens it, asked once, closed. The open goes through the
// port's lock and exclusive open, so a port another program holds is refused before a byte moves.
void probeOne(ProbeReport& report, StopToken& giveUp) {
    // Collects the boxes the open raises instead of showing them; the last one's text becomes the
    // report's note.
    RecordingPrompter boxes;
    TSerial serial(report.port.device, report.port.name, boxes);
    serial.setStopToken(&giveUp);
    // On a failed open the port counts as Busy only when all three tests pass: its device kind is
    // not refused, the open left at least one box, and the diagnosis is Busy. Every other failure
    // is Unavailable.
    if (!serial.Open(1200, 0, 8, 1.0)) {
        const bool held = !refuseDeviceKind(report.port.device) && !boxes.boxes.empty() &&
                          diagnoseOpenFailure(report.port.device) == OpenFailure::Busy;
        report.state = held ? ProbeState::Busy : ProbeState::Unavailable;
        report.note =
            boxes.boxes.empty() ? "the line settings were refused" : boxes.boxes.back().text;
        return;
    }
    serial.Purge();
    RealClock clock(&giveUp);
    PagerLink link;
    link.stop = &giveUp;
    report.state = askForPager(serial, clock, link);
    // Firmware is only taken from an answer, so for every other state it stays empty and shows as
    // null in probeJson.
    if (report.state == ProbeState::Answered)
        report.firmware = link.learnt.firmwareText;
    // Only reached after a successful open, so every port that opened is closed here.
    serial.Close();
}

} // namespace

std::vector<std::string> systemSerialPorts() {
    std::vector<std::string> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices.push_back(info.systemLocation().toStdString());
    return devices;
}

std::vector<ProbeReport> probePorts(const std::vector<ProbeCandidate>& candidates, int budgetMs) {
    // Sized up front because each thread holds a reference to its own element; pushing elements
    // later could reallocate the vector under the running threads.
    std::vector<ProbeReport> reports(candidates.size());
    StopToken giveUp;
    // The serial ports open on the probe's thread and need a Qt thread there.
    std::vector<std::unique_ptr<QThread>> threads;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        reports[i].port = candidates[i];
        threads.emplace_back(
            QThread::create([&report = reports[i], &giveUp] { probeOne(report, giveUp); }));
        threads.back()->start();
    }
    // One deadline for all threads together: with 2000 ms and a first wait of 1500 ms, the
    // remaining threads share the last 500 ms.
    const QDeadlineTimer deadline(budgetMs);
    for (auto& t : threads)
        t->wait(deadline);
    // Ports still waiting end their wait at the next slice and close.
    giveUp.request();
    for (auto& t : threads)
        t->wait();
    // The reports keep the candidates' order.
    return reports;
}

std::vector<ProbeReport> probeAllPorts() {
    return probePorts(
        probeCandidates(systemSerialPorts(), QCoreApplication::applicationDirPath().toStdString()));
}

std::string probeOutcomeText(const ProbeReport& report) {
    switch (report.state) {
    case ProbeState::Answered:
        // An answer without firmware text means the port answered but gave no version.
        return report.firmware.empty() ? "a pager, which refused the version query"
                                       : "pager " + report.firmware;
    case ProbeState::Silent:
        return "no answer";
    case ProbeState::Busy:
    case ProbeState::Unavailable:
        break;
    }
    // Busy and Unavailable both end here and show their note.
    return "skipped: " + report.note;
}

QJsonArray probeJson(const std::vector<ProbeReport>& reports) {
    QJsonArray array;
    for (const ProbeReport& r : reports)
        array.append(QJsonObject{{"name", QString::fromStdString(r.port.name)},
                                 {"device", QString::fromStdString(r.port.device)},
                                 {"state", stateName(r.state)},
                                 {"firmware", textOrNull(r.firmware)},
                                 {"note", textOrNull(r.note)}});
    return array;
}

std::optional<ProbeCandidate> findPagerPort(const QString& command, bool json, int failStatus) {
    const std::vector<ProbeReport> reports = probeAllPorts();
    const QByteArray name = ("tarnholm-cli " + command).toUtf8();
    // Skipped ports are named before the outcome, whatever the outcome is.
    for (const ProbeReport& r : reports)
        if (r.state == ProbeState::Busy || r.state == ProbeState::Unavailable)
            std::fprintf(stderr, "%s: --port auto skipped %s: %s\n", name.constData(),
                         describePort(r.port).c_str(), r.note.c_str());
    const std::vector<ProbeReport> answering = answeringPorts(reports);
    if (answering.size() == 1) {
        std::fprintf(stderr, "%s: --port auto: the pager answers on %s (%s)\n", name.constData(),
                     describePort(answering.front().port).c_str(),
                     probeOutcomeText(answering.front()).c_str());
        return answering.front().port;
    }
    // Tells apart having no port to try at all from trying ports where none answered.
    if (answering.empty() && reports.empty())
        std::fprintf(stderr,
                     "%s: --port auto: there is no port to try: the system lists no serial port "
                     "and there is no ports/COMn beside the program\n",
                     name.constData());
    else if (answering.empty())
        std::fprintf(stderr,
                     "%s: --port auto: no pager answers on any of the %zu ports tried; check "
                     "that it is connected and switched on, or give its port with --port\n",
                     name.constData(), reports.size());
    else {
        std::fprintf(stderr,
                     "%s: --port auto: pagers answer on %zu ports; give the one to use with "
                     "--port:\n",
                     name.constData(), answering.size());
        for (const ProbeReport& r : answering)
            std::fprintf(stderr, "  %s: %s\n", describePort(r.port).c_str(),
                         probeOutcomeText(r).c_str());
    }
    // failStatus is used only in the JSON result; the caller gets nothing back on any answer count
    // other than one.
    if (json) {
        QJsonObject result = resultJson(command, failStatus, {});
        // Zero answering ports give "noPager", and two or more give "severalPagers".
        result.insert("result", answering.empty() ? "noPager" : "severalPagers");
        result.insert("probe", probeJson(reports));
        printJson(result);
    }
    return std::nullopt;
}

} // namespace tarnholm::cli
