// The ports command: the serial ports the system has, and the device each of COM1..COM16 opens.

#include "CommandParser.h"
#include "Commands.h"
#include "JsonResult.h"
#include "PortProbe.h"

#include "link/PortNames.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSerialPortInfo>

#include <cstdio>
#include <filesystem>

namespace tarnholm::cli {

namespace {

// The port numbers the window's Setup menu offers.
constexpr int kMenuPorts = 16;

// Lower-case hex padded to four digits, so 0x403 gives "0403"; a quint16 never needs more than
// four.
QString hex4(quint16 id) {
    return QString::number(id, 16).rightJustified(4, '0');
}

QJsonObject portJson(const QSerialPortInfo& info) {
    QJsonObject o{{"device", info.systemLocation()},
                  {"description", info.description()},
                  {"maker", info.manufacturer()},
                  {"serialNumber", info.serialNumber()}};
    // Ids the system does not report become null instead of a number.
    o.insert("vendorId",
             info.hasVendorIdentifier() ? QJsonValue(hex4(info.vendorIdentifier())) : QJsonValue());
    o.insert("productId", info.hasProductIdentifier() ? QJsonValue(hex4(info.productIdentifier()))
                                                      : QJsonValue());
    return o;
}

// What COMn opens: the device, the target of a ports/COMn link, and whether it is there.
struct ComPort {
    QString name;
    QString device;
    QString linkTarget; // empty: not a link
    bool present = false;
};

// n is 1-based and indexes the display names at n-1, so it must stay within their count; runPorts
// passes 1..kMenuPorts.
ComPort comPort(int n, const std::string& programDir) {
    namespace fs = std::filesystem;
    ComPort p;
    p.name = QString::fromStdString(PortDisplayNames()[std::size_t(n - 1)]);
    const std::string device = portDevice(n, programDir);
    p.device = QString::fromStdString(device);
    // The error_code overloads keep a failed check from throwing, and a failure leaves linkTarget
    // empty or present false.
    std::error_code ec;
    if (fs::is_symlink(device, ec))
        p.linkTarget = QString::fromStdString(fs::read_symlink(device, ec).string());
    // exists follows a link, so a link to a missing device shows its target and is still marked
    // not present.
    p.present = fs::exists(device, ec);
    return p;
}

// ports --probe: every port asked, one line each, then which one --port auto would take.
int printProbe(bool json) {
    const std::vector<ProbeReport> reports = probeAllPorts();
    const std::vector<ProbeReport> answering = answeringPorts(reports);
    // Ok only when exactly one port answers; no answer and several answers both give Failed,
    // matching the --probe help.
    const int status = answering.size() == 1 ? Ok : Failed;
    if (json) {
        printJson(QJsonObject{
            {"probe", probeJson(reports)},
            {"pager", status == Ok ? QJsonValue(QString::fromStdString(answering.front().port.name))
                                   : QJsonValue()}});
        return status;
    }
    std::printf("Ports asked for a pager (the version query only):\n");
    if (reports.empty())
        std::printf("  (none: the system lists no serial port and there is no ports/COMn)\n");
    for (const ProbeReport& r : reports)
        std::printf("  %s: %s\n", describePort(r.port).c_str(), probeOutcomeText(r).c_str());
    if (answering.size() == 1)
        std::printf("--port auto takes %s.\n", answering.front().port.name.c_str());
    else if (answering.empty())
        std::printf("No pager answers.\n");
    else
        std::printf("Pagers answer on %zu ports: --port auto takes none of them.\n",
                    answering.size());
    return status;
}

} // namespace

int runPorts(const QStringList& args) {
    CommandParser parser("ports");
    parser.setApplicationDescription(
        "List the serial ports this system has (device, description, maker, serial number, USB "
        "vendor and product ids), and the device each of COM1..COM16 opens: ports/COMn beside "
        "the program (a symbolic link to the real device), else /dev/ttyS<n-1>. Pseudo-terminals "
        "(such as the simulated pager's) are not listed; give their path to --port.");
    parser.addOption({"json", "Print the list as JSON."});
    parser.addOption({"probe", "Instead of the list, ask every port for a pager as --port auto "
                               "does (the version query only; a port another program holds is "
                               "skipped). Exit status 0 when exactly one port answers, 1 when "
                               "none or several do."});
    // A status from parse ends the command with that status.
    if (const auto status = parser.parse(args))
        return *status;
    if (!parser.positionalArguments().isEmpty())
        return parser.usageError("takes no arguments");
    // --probe replaces the list, and --json then applies to the probe's output.
    if (parser.isSet("probe"))
        return printProbe(parser.isSet("json"));

    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    std::vector<ComPort> com;
    // All sixteen entries are built before either output form, so JSON and text show the same
    // checks.
    for (int n = 1; n <= kMenuPorts; ++n)
        com.push_back(comPort(n, programDir));

    if (parser.isSet("json")) {
        QJsonArray system;
        for (const QSerialPortInfo& info : ports)
            system.append(portJson(info));
        QJsonArray numbered;
        for (const ComPort& p : com)
            numbered.append(QJsonObject{
                {"name", p.name},
                {"device", p.device},
                {"linkTarget", p.linkTarget.isEmpty() ? QJsonValue() : QJsonValue(p.linkTarget)},
                {"present", p.present}});
        printJson(QJsonObject{{"ports", system}, {"com", numbered}});
        return Ok;
    }

    std::printf("Serial ports of this system:\n");
    if (ports.isEmpty())
        std::printf("  (none found)\n");
    for (const QSerialPortInfo& info : ports) {
        std::printf("  %s\n", qPrintable(info.systemLocation()));
        // Prints nothing for an empty value, so fields the system leaves blank have no line.
        auto field = [](const char* label, const QString& value) {
            if (!value.isEmpty())
                std::printf("      %-14s %s\n", label, qPrintable(value));
        };
        field("description", info.description());
        field("maker", info.manufacturer());
        field("serial number", info.serialNumber());
        // The USB id line appears when either id is known; the unknown half shows as "?", such as
        // "0403:?".
        if (info.hasVendorIdentifier() || info.hasProductIdentifier())
            field("USB id",
                  (info.hasVendorIdentifier() ? hex4(info.vendorIdentifier()) : "?") + ":" +
                      (info.hasProductIdentifier() ? hex4(info.productIdentifier()) : "?"));
    }
    std::printf("\nCOM1..COM%d open:\n", kMenuPorts);
    for (const ComPort& p : com) {
        // The name is padded to six columns, so "COM1" is followed by two spaces before the
        // device.
        QString line = "  " + p.name.leftJustified(6) + " " + p.device;
        if (!p.linkTarget.isEmpty())
            line += " -> " + p.linkTarget;
        // Missing is added when the device (or a link's target) does not exist.
        std::printf("%s%s\n", qPrintable(line), p.present ? "" : "  (missing)");
    }
    return Ok;
}

} // namespace tarnholm::cli
