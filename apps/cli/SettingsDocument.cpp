/*
 * Reads a JSON settings document keyed by field name, with each code's Set dialog fields nested
 * under its "CodeA" to "CodeF" object, and checks every key and value kind against the fields
 * listed for the default codeplug. parse builds the items; enter walks the field table's controls
 * in an order where enabling check boxes come first when ticked and last when unticked, and it
 * enters only values that differ from the image. matchesFieldsNotEntered compares the items no
 * entry can reach with the saved image. settingsSchema describes the same keys as a JSON Schema.
 */
#include "SettingsDocument.h"

#include "codeplug/DefaultCodeplug.h"
#include "editor/FieldTable.h"
#include "editor/SetEditorModel.h"
#include "files/LoadSave.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <map>

namespace tarnholm::cli {

namespace {

// Every key a document may hold, with its kind and control: the fields dump lists (the same for
// every image).
const std::vector<FieldValue>& knownFields() {
    // Built on the first call and kept; knownField scans it linearly by key.
    static const std::vector<FieldValue> fields = listFields(defaultCodeplug());
    return fields;
}

const FieldValue* knownField(const std::string& key) {
    for (const FieldValue& f : knownFields())
        if (f.key() == key)
            return &f;
    return nullptr;
}

bool isGroup(const QString& name) {
    // Exactly "CodeA" to "CodeF"; "CodeG" or "Codex" are plain keys and fail as unknown.
    return name.size() == 5 && name.startsWith("Code") && name[4] >= 'A' && name[4] <= 'F';
}

const char* kindName(FieldValue::Kind kind) {
    switch (kind) {
    case FieldValue::Kind::Number:
        return "a whole number";
    case FieldValue::Kind::Flag:
        return "true or false";
    case FieldValue::Kind::Text:
        break;
    }
    return "a string";
}

const char* jsonTypeName(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "true or false";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a string";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Undefined:
        break;
    }
    return "nothing";
}

// A number must be whole and below 1e12 in size: 3.0 passes, 2.5 fails, and so does 1e13. Text
// takes only strings.
bool hasKind(const QJsonValue& v, FieldValue::Kind kind) {
    switch (kind) {
    case FieldValue::Kind::Number:
        return v.isDouble() && v.toDouble() == double(v.toInteger()) &&
               std::abs(v.toDouble()) < 1e12;
    case FieldValue::Kind::Flag:
        return v.isBool();
    case FieldValue::Kind::Text:
        break;
    }
    return v.isString();
}

// Numbers go through toInteger, so 7.0 gives "7".
std::string textOf(const QJsonValue& v) {
    if (v.isBool())
        return v.toBool() ? "true" : "false";
    if (v.isDouble())
        return std::to_string(v.toInteger());
    return v.toString().toStdString();
}

// Compares by the held field's kind; parse has already checked that the document value has that
// kind.
bool sameAsHeld(const QJsonValue& v, const FieldValue& held) {
    switch (held.kind) {
    case FieldValue::Kind::Number:
        return v.toInteger() == held.number;
    case FieldValue::Kind::Flag:
        return v.toBool() == held.flag;
    case FieldValue::Kind::Text:
        break;
    }
    return v.toString().toStdString() == held.text;
}

// What the codeplug holds now, by key.
std::map<std::string, FieldValue> heldFields(const CodeplugImage& image) {
    std::map<std::string, FieldValue> held;
    for (FieldValue& f : listFields(image))
        held.emplace(f.key(), std::move(f));
    return held;
}

// The value an entry puts into a control for a document value.
std::optional<std::string> entryValue(const FieldRow& row, const QJsonValue& v, std::string& why) {
    switch (row.dump.kind) {
    case DumpKind::Flag:
        return v.toBool() ? "1" : "0";
    case DumpKind::InverseFlag:
        return v.toBool() ? "0" : "1";
    case DumpKind::ItemCode: {
        const auto it = std::find(row.itemCodes.begin(), row.itemCodes.end(), int(v.toInteger()));
        if (it == row.itemCodes.end()) {
            why = "no item of " + row.name + " stores " + textOf(v);
            return std::nullopt;
        }
        return std::to_string(it - row.itemCodes.begin());
    }
    case DumpKind::ItemText: {
        const auto& items = row.dump.items;
        const auto it = std::find(items.begin(), items.end(), v.toString().toStdString());
        if (it == items.end()) {
            why = row.name + " has no item \"" + textOf(v) + "\"";
            return std::nullopt;
        }
        return std::to_string(it - items.begin());
    }
    case DumpKind::Text:
    case DumpKind::Number:
    case DumpKind::None:
        break;
    }
    return textOf(v);
}

// The order of the main rows: the field table's, with a check box the document switches on moved
// before the first control it enables and one it switches off after the last.
std::vector<const FieldRow*> entryOrder(const std::map<std::string, bool>& switchedOn) {
    std::vector<const FieldRow*> order;
    for (const FieldRow& r : fieldTable())
        order.push_back(&r);
    for (const auto& [box, on] : switchedOn) {
        // The box's name comes from a row found by findField, and enter keeps only boxes that some
        // row lists in enabledBy, so both searches find a row.
        auto self = std::find_if(order.begin(), order.end(),
                                 [&](const FieldRow* r) { return r->name == box; });
        const FieldRow* moved = *self;
        order.erase(self);
        auto enables = [&](const FieldRow* r) {
            return std::find(r->enabledBy.begin(), r->enabledBy.end(), box) != r->enabledBy.end();
        };
        if (on) {
            order.insert(std::find_if(order.begin(), order.end(), enables), moved);
        } else {
            const auto last = std::find_if(order.rbegin(), order.rend(), enables);
            // The reverse iterator's base points one past the row found, so the box is inserted
            // right after it.
            order.insert(last.base(), moved);
        }
    }
    return order;
}

} // namespace

// Stops at the first problem, with error saying what it is; no partial document is returned.
std::optional<SettingsDocument> SettingsDocument::parse(const QByteArray& text,
                                                        std::string& error) {
    QJsonParseError parseError{};
    const QJsonDocument json = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = "not JSON (" + parseError.errorString().toStdString() + " at offset " +
                std::to_string(parseError.offset) + ")";
        return std::nullopt;
    }
    if (!json.isObject()) {
        error = "expected a JSON object keyed by field name";
        return std::nullopt;
    }
    SettingsDocument doc;
    // A field with a control gets its row; a group field gets its code index from the letter after
    // "Code" ("CodeC" gives 2) and its Set dialog name.
    auto add = [&](const std::string& key, const QJsonValue& value) {
        const FieldValue* f = knownField(key);
        if (!f) {
            error = "unknown key \"" + key + "\"";
            return false;
        }
        if (!hasKind(value, f->kind)) {
            error = key + ": expected " + kindName(f->kind) + ", not " + jsonTypeName(value);
            return false;
        }
        Item item;
        item.key = key;
        item.value = value;
        item.kind = f->kind;
        if (!f->control.empty()) {
            item.row = findField(f->control);
        } else if (!f->group.empty()) {
            item.code = f->group[4] - 'A';
            item.setField = f->name;
        }
        doc.m_items.push_back(std::move(item));
        return true;
    };
    const QJsonObject root = json.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // A group's object is flattened into keys such as "CodeA.Name"; a group name with any
        // other value is an error.
        if (isGroup(it.key()) && it.value().isObject()) {
            const QJsonObject group = it.value().toObject();
            for (auto g = group.begin(); g != group.end(); ++g)
                if (!add((it.key() + "." + g.key()).toStdString(), g.value()))
                    return std::nullopt;
        } else if (isGroup(it.key())) {
            error =
                it.key().toStdString() + ": expected an object, not " + jsonTypeName(it.value());
            return std::nullopt;
        } else if (!add(it.key().toStdString(), it.value())) {
            return std::nullopt;
        }
    }
    return doc;
}

const SettingsDocument::Item* SettingsDocument::find(const std::string& key) const {
    for (const Item& item : m_items)
        if (item.key == key)
            return &item;
    return nullptr;
}

// On failure key names the item being entered and why says what went wrong; on success key is
// cleared.
bool SettingsDocument::enter(EditorModel& editor, FormEntries& form, std::string& key,
                             std::string& why) const {
    std::map<std::string, bool> switchedOn;
    // Check boxes the document sets, ticked when their entry value is "1"; this also counts the
    // inverse flags correctly.
    for (const Item& item : m_items)
        if (item.row && item.row->kind == ControlKind::Check) {
            const std::optional<std::string> v = entryValue(*item.row, item.value, why);
            switchedOn[item.row->name] = v == "1";
        }
    // Only boxes that enable other controls move.
    std::erase_if(switchedOn, [](const auto& box) {
        return std::none_of(fieldTable().begin(), fieldTable().end(), [&](const FieldRow& r) {
            return std::find(r.enabledBy.begin(), r.enabledBy.end(), box.first) !=
                   r.enabledBy.end();
        });
    });

    // Held values are read from the image only when needed and read again after each entry, since
    // an entry can change what the image holds.
    std::optional<std::map<std::string, FieldValue>> held;
    auto heldValue = [&](const std::string& k) -> const FieldValue& {
        if (!held)
            held = heldFields(editor.image());
        return held->at(k);
    };
    for (const FieldRow* row : entryOrder(switchedOn)) {
        std::vector<const Item*> items;
        for (const Item& item : m_items)
            if (item.row == row)
                items.push_back(&item);
        // A code's Set dialog fields are entered where its Set button sits.
        if (row->kind == ControlKind::Button && row->code >= 0)
            for (const Item& item : m_items)
                if (item.code == row->code)
                    items.push_back(&item);
        for (const Item* item : items) {
            key = item->key;
            const FieldValue& now = heldValue(item->key);
            // A value the image already holds is not entered at all.
            if (sameAsHeld(item->value, now))
                continue;
            why.clear();
            // Control items are entered on their row; Set dialog items need the held value as
            // well.
            const bool taken = item->row ? enterRow(form, *item, key, why)
                                         : enterSetField(form, *item, now, key, why);
            if (!taken)
                return false;
            held.reset();
        }
    }
    key.clear();
    return true;
}

bool SettingsDocument::enterRow(FormEntries& form, const Item& item, std::string& key,
                                std::string& why) const {
    const std::optional<std::string> value = entryValue(*item.row, item.value, why);
    if (!value)
        return false;
    // The key grows to name the control and value being entered, for example "Key (control=1)", so
    // a failure shows exactly what was tried.
    key = item.key + " (" + item.row->name + "=" + *value + ")";
    return form.enter(item.row->name, *value, &why);
}

bool SettingsDocument::enterSetField(FormEntries& form, const Item& item, const FieldValue& held,
                                     std::string& key, std::string& why) const {
    // Code index 2 gives the letter "C", which prefixes the dialog control's name.
    const std::string code(1, char('A' + item.code));
    auto enterOne = [&](const std::string& control, const std::string& value) {
        const std::string name = code + "." + control;
        key = item.key + " (" + name + "=" + value + ")";
        return form.enter(name, value, &why);
    };
    const std::string& f = item.setField;
    if (f == "SetTime")
        return enterOne("edtSetTime", textOf(item.value));
    if (f == "SetRepeat")
        return enterOne("edtSetRepeat", textOf(item.value));
    if (f == "Led1Cadence")
        return enterOne("edtSetLED1Cadence", textOf(item.value));
    if (f == "Led2Cadence")
        return enterOne("edtSetLED2Cadence", textOf(item.value));
    if (f == "VoiceSegment") {
        // The document counts segments from 1 and the list from 0: segment 4 is entry "3".
        const long long segment = item.value.toInteger();
        if (segment < 1 || segment > 10) {
            why = "the voice segment list offers 1 to 10";
            return false;
        }
        return enterOne("cboSetVoiceSegment", std::to_string(segment - 1));
    }
    // "ExtendId" plus one character; f[8] is that ID's character.
    if (f.rfind("ExtendId", 0) == 0 && f.size() == 9) {
        // "on 02": ticked, function code 02 (hex); "off 05": unticked, its code kept.
        const std::string text = item.value.toString().toStdString();
        const std::size_t space = text.find(' ');
        const std::string state = text.substr(0, space);
        const std::string hex = space == std::string::npos ? "" : text.substr(space + 1);
        if ((state != "on" && state != "off") || hex.size() != 2 ||
            hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
            why = "expected \"on HH\" or \"off HH\" (HH the function code in hex)";
            return false;
        }
        const int wanted = std::stoi(hex, nullptr, 16);
        // The held text has the same "state HH" form; the hex after its first space is the code
        // held now.
        const int heldCode = std::stoi(held.text.substr(held.text.find(' ') + 1), nullptr, 16);
        const std::string id(1, f[8]);
        const bool on = state == "on";
        // When only the state changes, the box alone is set. Held "off 05" and document "off 02"
        // give three entries: tick, choose 02's index, untick.
        if (wanted != heldCode) {
            // The list takes a choice only while its ID is ticked: tick, choose, then set the box.
            const int index = extendFunctionIndex(wanted);
            // The index is accepted only if it maps back to the same code.
            if (index < 0 || extendFunctionCode(index) != wanted) {
                why = "function code " + hex + " is no item of cboExtendIDfunction" + id;
                return false;
            }
            if (!enterOne("chkExtendID" + id, "1") ||
                !enterOne("cboExtendIDfunction" + id, std::to_string(index)))
                return false;
        }
        return enterOne("chkExtendID" + id, on ? "1" : "0");
    }
    why = "not an entry of the Set dialog";
    return false;
}

// Works on a copy prepared as for saving, so the caller's image stays untouched. The first item
// that no entry changes and that differs from the saved value is reported.
bool SettingsDocument::matchesFieldsNotEntered(const CodeplugImage& image, std::string& key,
                                               std::string& why) const {
    CodeplugImage saved = image;
    prepareSave(saved);
    const std::map<std::string, FieldValue> held = heldFields(saved);
    for (const Item& item : m_items) {
        // Set dialog items and visible, writable, initially enabled controls count as entered;
        // everything else must already match.
        const bool entered = item.code >= 0 || (item.row && !item.row->hidden &&
                                                !item.row->readOnly && !item.row->startsDisabled);
        const FieldValue& now = held.at(item.key);
        if (entered || sameAsHeld(item.value, now))
            continue;
        key = item.key;
        why = "the saved codeplug holds " + now.text + " (no entry changes it)";
        return false;
    }
    return true;
}

// Fields outside groups become top-level properties; group fields become properties of one object
// per code, and no other keys are allowed there.
QByteArray settingsSchema() {
    auto property = [](const FieldValue& f) {
        QJsonObject p;
        switch (f.kind) {
        case FieldValue::Kind::Number:
            p.insert("type", "integer");
            break;
        case FieldValue::Kind::Flag:
            p.insert("type", "boolean");
            break;
        case FieldValue::Kind::Text:
            p.insert("type", "string");
            break;
        }
        const FieldRow* row = f.control.empty() ? nullptr : findField(f.control);
        std::string description;
        if (row) {
            description = "Control " + row->name;
            // Radio rows add no hint, and neither does a row whose first hint is empty.
            if (row->kind != ControlKind::Radio && !row->hints.empty() &&
                !row->hints.front().empty())
                description += ": " + row->hints.front();
            if (row->hidden || row->readOnly || row->startsDisabled)
                description += ". Not editable in the window: only the value the codeplug holds";
            // maxLength applies only to text values of edit controls with a positive limit.
            if (row->kind == ControlKind::Edit && row->maxLength > 0 &&
                f.kind == FieldValue::Kind::Text)
                p.insert("maxLength", row->maxLength);
            if (!row->dump.items.empty() && row->dump.kind == DumpKind::ItemText) {
                QJsonArray items;
                for (const std::string& item : row->dump.items)
                    items.append(QString::fromStdString(item));
                p.insert("enum", items);
            }
            if (row->dump.kind == DumpKind::ItemCode) {
                QJsonArray codes;
                for (int code : row->itemCodes)
                    codes.append(code);
                p.insert("enum", codes);
            }
        } else if (!f.group.empty()) {
            // substr(4) leaves the code's letter, "A" for "CodeA".
            description = "Set dialog of code " + f.group.substr(4) + ", field " + f.name;
        } else {
            description = "Not editable: only the value the codeplug holds";
        }
        if (!f.unit.empty())
            description += " (unit: " + f.unit + ")";
        p.insert("description", QString::fromStdString(description));
        return p;
    };
    QJsonObject properties;
    std::map<std::string, QJsonObject> groups;
    for (const FieldValue& f : knownFields()) {
        if (f.group.empty())
            properties.insert(QString::fromStdString(f.name), property(f));
        else
            groups[f.group].insert(QString::fromStdString(f.name), property(f));
    }
    for (const auto& [group, groupProperties] : groups) {
        QJsonObject g;
        g.insert("type", "object");
        g.insert("description", QString::fromStdString("Fields of code " + group.substr(4)));
        g.insert("properties", groupProperties);
        g.insert("additionalProperties", false);
        properties.insert(QString::fromStdString(group), g);
    }
    QJsonObject schema;
    schema.insert("$schema", "https://json-schema.org/draft/2020-12/schema");
    schema.insert("$id", "https://tarnholmp.invalid/codeplug.schema.json");
    schema.insert("title", "TarnholmP codeplug settings");
    schema.insert("description",
                  "A codeplug's fields by name, as 'tarnholm-cli dump --json' writes them and "
                  "'tarnholm-cli edit FILE --from SETTINGS.json' enters them. Every key is "
                  "optional.");
    schema.insert("type", "object");
    schema.insert("properties", properties);
    schema.insert("additionalProperties", false);
    return QJsonDocument(schema).toJson(QJsonDocument::Indented);
}

} // namespace tarnholm::cli
