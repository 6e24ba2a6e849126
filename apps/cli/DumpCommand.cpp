/*
 * The dump command takes either the default codeplug or a file the reader accepts, lists its
 * fields with listFields, and prints them as grouped text or as JSON. fieldsToJson puts ungrouped
 * fields at the top level and each group's fields in an object named after the group. printFields
 * writes a heading each time the group changes.
 */
#include "CliFiles.h"
#include "CommandParser.h"
#include "Commands.h"

#include "codeplug/DefaultCodeplug.h"
#include "editor/FieldList.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <map>

namespace tarnholm::cli {

namespace {

QJsonValue jsonValue(const FieldValue& f) {
    switch (f.kind) {
    case FieldValue::Kind::Flag:
        return f.flag;
    case FieldValue::Kind::Number:
        return static_cast<qint64>(f.number);
    case FieldValue::Kind::Text:
        break;
    }
    // Text fields, and any kind not handled above, give the field's text.
    return QString::fromStdString(f.text);
}

} // namespace

QJsonObject fieldsToJson(const std::vector<FieldValue>& fields) {
    QJsonObject root;
    std::map<std::string, QJsonObject> groups;
    for (const FieldValue& f : fields) {
        if (f.group.empty())
            root.insert(QString::fromStdString(f.name), jsonValue(f));
        else
            groups[f.group].insert(QString::fromStdString(f.name), jsonValue(f));
    }
    for (const auto& [name, object] : groups)
        root.insert(QString::fromStdString(name), object);
    return root;
}

void printFields(const std::vector<FieldValue>& fields) {
    QTextStream out(stdout);
    // "-" starts out different from every group, including the empty one, so the first field
    // always opens a group without a blank line before it.
    std::string group = "-";
    for (const FieldValue& f : fields) {
        // Headings follow changes between neighbouring fields, so a group split in the list gets a
        // heading for each part.
        if (f.group != group) {
            if (group != "-")
                out << "\n";
            group = f.group;
            if (!group.empty())
                out << QString::fromStdString(group) << ":\n";
        }
        const QString name = QString::fromStdString(f.name);
        // Widths of 22, or 20 after a two-space indent, put every value at the same column.
        out << (group.empty() ? "" : "  ") << name.leftJustified(group.empty() ? 22 : 20) << " "
            << QString::fromStdString(f.text)
            << (f.unit.empty() ? QString() : " " + QString::fromStdString(f.unit)) << "\n";
    }
}

int runDump(const QStringList& args) {
    CommandParser parser("dump");
    parser.setApplicationDescription(
        "Print a codeplug's fields by name: the built-in default codeplug, or a file that passes "
        "the Load command's checks (its bytes as the file holds them).");
    parser.addOption({"default", "Dump the built-in default codeplug."});
    parser.addOption({"json", "Print JSON keyed by field name."});
    parser.addPositionalArgument(
        "FILE", "Codeplug file (.dat) to dump; \"-\" reads standard input.", "[FILE]");
    if (const auto status = parser.parse(args))
        return *status;
    const QStringList files = parser.positionalArguments();
    // Exactly one of --default or a single FILE is required. With no arguments, false == false
    // holds and the usage error follows; two files fail the size test.
    if (parser.isSet("default") == !files.isEmpty() || files.size() > 1)
        return parser.usageError("give either --default or one FILE");
    std::optional<CodeplugImage> image = defaultCodeplug();
    if (!files.isEmpty())
        image = readAcceptedFile(files.first());
    // readAcceptedFile has already printed its boxes, so only the status remains.
    if (!image)
        return Failed;
    const auto fields = listFields(*image);
    if (parser.isSet("json")) {
        std::fputs(QJsonDocument(fieldsToJson(fields)).toJson(QJsonDocument::Indented).constData(),
                   stdout);
    } else {
        printFields(fields);
    }
    return Ok;
}

} // namespace tarnholm::cli
