#pragma once
// A settings document: a codeplug's fields as JSON keyed by field name, the document that
// 'dump --json' writes ("CapcodeA": "1234560", "CodeA": {"AlertTime": 25, "SetTime": 5, ...}).
// edit --from enters it into the editor's controls through the same entry path as --set, in the
// field table's order (a check box the document switches on before the controls it enables, one
// it switches off after them; a code's Set dialog fields at its Set button, as "A.edtSetTime").
// A field that already holds the document's value is left as it is; so are the fields no entry
// can change (serial number, stamps, band, synthesizer words), which must hold the document's
// value when the entries are done.

#include "editor/EditorModel.h"
#include "editor/FieldList.h"
#include "editor/FormEntries.h"

#include <QByteArray>
#include <QJsonValue>

#include <optional>
#include <string>
#include <vector>

namespace tarnholm::cli {

// More than any settings document needs (dump --json writes about 6 KB).
inline constexpr qint64 kMaxSettingsDocumentSize = 1 << 20;

class SettingsDocument {
public:
    // Checks the keys and the types of the values; nullopt with error naming the key otherwise.
    static std::optional<SettingsDocument> parse(const QByteArray& text, std::string& error);

    // Makes the entries. False with the key and the entry it made ("CodeA.AlertTime
    // (edtTime1=0)") and, when no box said it, why.
    bool enter(EditorModel& editor, FormEntries& form, std::string& key, std::string& why) const;

    // After the entries and the pending field, before the save: every field no entry can change
    // (no control, or a hidden, read-only or disabled one) holds the document's value in the
    // codeplug as it will be saved. False with the first key that does not and why.
    bool matchesFieldsNotEntered(const CodeplugImage& image, std::string& key,
                                 std::string& why) const;

private:
    struct Item {
        std::string key; // "CapcodeA", "CodeA.SetTime"
        QJsonValue value;
        FieldValue::Kind kind = FieldValue::Kind::Text;
        const FieldRow* row = nullptr; // the control that enters it; nullptr for the others
        int code = -1;                 // a code's Set dialog field: 0..5
        std::string setField;          // its name ("SetTime", "ExtendId3")
    };
    const Item* find(const std::string& key) const;
    bool enterRow(FormEntries& form, const Item& item, std::string& key, std::string& why) const;
    bool enterSetField(FormEntries& form, const Item& item, const FieldValue& held,
                       std::string& key, std::string& why) const;

    std::vector<Item> m_items;
};

// The JSON Schema of the document, made from the field table.
QByteArray settingsSchema();

} // namespace tarnholm::cli
