/*
 * Compares two codeplugs field by field. diffFields indexes b's fields by key, then walks a's
 * fields in listFields order and keeps each one whose text differs. The other two functions turn
 * that list into stdout lines or a JSON array.
 */
#include "FieldDiff.h"

#include "editor/FieldList.h"

#include <QJsonObject>

#include <cstdio>
#include <map>

namespace tarnholm::cli {

std::vector<FieldDifference> diffFields(const CodeplugImage& a, const CodeplugImage& b) {
    // Keyed by field key; if b listed a key twice, the later text would win.
    std::map<std::string, std::string> inB;
    for (const FieldValue& f : listFields(b))
        inB[f.key()] = f.text;
    std::vector<FieldDifference> differences;
    for (const FieldValue& f : listFields(a)) {
        const auto it = inB.find(f.key());
        // Only a's fields are walked, so a field that only b has is never reported. A key that b
        // lacks is compared as the text "(none)".
        const std::string other = it == inB.end() ? "(none)" : it->second;
        if (other != f.text)
            differences.push_back({f.key(), f.text, other});
    }
    return differences;
}

void printDifferences(const std::vector<FieldDifference>& differences) {
    for (const FieldDifference& d : differences)
        std::printf("%s: %s -> %s\n", d.field.c_str(), d.a.c_str(), d.b.c_str());
}

QJsonArray differencesJson(const std::vector<FieldDifference>& differences, const QString& aName,
                           const QString& bName) {
    QJsonArray array;
    for (const FieldDifference& d : differences)
        array.append(QJsonObject{{"field", QString::fromStdString(d.field)},
                                 {aName, QString::fromStdString(d.a)},
                                 {bName, QString::fromStdString(d.b)}});
    return array;
}

} // namespace tarnholm::cli
