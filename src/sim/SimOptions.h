#pragma once
// Text forms of the simulator's faults and reset answers, as the pagersim command line takes
// them.
//
//   fault:         KIND[:EXCHANGE][,addr=N][,nth=N][,at=N]
//                  KIND      silence | nak | first-byte | sum | no-completion | hangup | lost
//                            (lost: a write acknowledged but not stored; at=N keeps N bytes)
//                  EXCHANGE  any | version | stamp | read | write | reset   (stamp = read at
//                  0x01F7) numbers decimal or 0x-hex
//   reset answers: ITEM[,ITEM...], one per reset call; ITEM = model | none | hex bytes ("06", "3F")

#include "sim/SimPager.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnholm::sim {

std::optional<Fault> parseFault(const std::string& text, std::string& error);
std::optional<std::vector<std::vector<std::uint8_t>>> parseResetAnswers(const std::string& text,
                                                                        std::string& error);
// A number as the options write them: decimal digits, or hexadecimal digits after 0x; no sign,
// no spaces, at most INT_MAX.
std::optional<long> parseNumber(const std::string& text);
// The --stamp text: exactly six printable ASCII characters.
bool validStamp(const std::string& text);
// The --serial text: exactly ten printable ASCII characters.
bool validSerial(const std::string& text);
// The --memory file's content, read only when it is a regular file of at most 1 MiB.
std::optional<std::string> readMemoryFile(const std::string& path, std::string& error);
// Bytes written as hex digits, two per byte ("0FF0").
std::optional<std::vector<std::uint8_t>> parseHexBytes(const std::string& text);

} // namespace tarnholm::sim
