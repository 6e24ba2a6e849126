#pragma once
// The fields in which two codeplugs differ, by name: what diff prints and compare reports.

#include "codeplug/CodeplugImage.h"

#include <QJsonArray>

#include <string>
#include <vector>

namespace tarnholm::cli {

struct FieldDifference {
    std::string field; // the field's key, e.g. "CapcodeA", "CodeB.LedFlash"
    std::string a;     // readable value in the first codeplug
    std::string b;     // in the second; "(none)" when it has no such field
};

// Every field of a, in dump's order, whose readable value in b is another.
std::vector<FieldDifference> diffFields(const CodeplugImage& a, const CodeplugImage& b);

// One line each on stdout: "field: value in a -> value in b".
void printDifferences(const std::vector<FieldDifference>& differences);

// Each as {"field": key, aName: value, bName: value}.
QJsonArray differencesJson(const std::vector<FieldDifference>& differences, const QString& aName,
                           const QString& bName);

} // namespace tarnholm::cli
