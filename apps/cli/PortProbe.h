#pragma once
// --port auto and 'ports --probe': every port this program may try is asked for the pager at once,
// each on a thread of its own with its own serial port, and given up after a short wait. A port
// held by another program is not opened; every port that was opened is closed again.

#include "link/PortProbe.h"

#include <QJsonArray>
#include <QString>

#include <optional>
#include <vector>

namespace tarnholm::cli {

// How long the probe waits for the pagers' answers, for all ports together. A pager answers its
// version in well under half a second at 1200 baud.
constexpr int kProbeBudgetMs = 2000;

// The word that asks for the probe instead of a port.
inline bool isAutoPort(const QString& port) {
    return port == "auto";
}

// The devices of the serial ports the system lists.
std::vector<std::string> systemSerialPorts();

// Asks each candidate, all at once; a port without a pager's answer within budgetMs is given up.
std::vector<ProbeReport> probePorts(const std::vector<ProbeCandidate>& candidates,
                                    int budgetMs = kProbeBudgetMs);

// Every port this program may try (ports/COMn beside the program, the system's ports), asked.
std::vector<ProbeReport> probeAllPorts();

// What became of one port, as a line's end: "pager TEXT", "no answer", "skipped: WHY".
std::string probeOutcomeText(const ProbeReport& report);

// Each report as {"name", "device", "state", "firmware", "note"}.
QJsonArray probeJson(const std::vector<ProbeReport>& reports);

// --port auto for a command: the one port where a pager answers, named on stderr. Otherwise (no
// pager, or pagers on several ports, each named) says so on stderr, with --json also as a result
// object with failStatus, and returns nothing. Skipped ports get a note either way.
std::optional<ProbeCandidate> findPagerPort(const QString& command, bool json, int failStatus);

} // namespace tarnholm::cli
