/*
 * Builds the JSON that --json prints. resultJson combines the exit status, its name and each
 * recorded message box, and callers add addressesJson or pagerJson to that object. printJson
 * writes the finished object to stdout, indented.
 */
#include "JsonResult.h"

#include "commands/CommandStatus.h"

#include <QJsonDocument>

#include <cstdio>

namespace tarnholm::cli {

namespace {

QString iconName(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Warning:
        return "warning";
    case BoxIcon::Information:
        return "information";
    case BoxIcon::Error:
        return "error";
    case BoxIcon::Question:
        return "question";
    case BoxIcon::None:
        break;
    }
    // BoxIcon::None, and any value the switch does not name, map to "none".
    return "none";
}

QString answerName(Answer answer) {
    switch (answer) {
    case Answer::Retry:
        return "retry";
    case Answer::Cancel:
        return "cancel";
    case Answer::Yes:
        return "yes";
    case Answer::No:
        return "no";
    case Answer::Ok:
        break;
    }
    // Answer::Ok, and any unnamed value, give "ok".
    return "ok";
}

QJsonValue textOrNull(const std::string& text) {
    // An empty string becomes JSON null, so a value the run never got shows as null rather than
    // "".
    return text.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(text));
}

} // namespace

QString statusName(int status) {
    return commands::commandStatusName(status);
}

QJsonArray boxesJson(const std::vector<ShownBox>& boxes) {
    QJsonArray array;
    for (const ShownBox& b : boxes)
        array.append(QJsonObject{{"caption", QString::fromStdString(b.box.caption)},
                                 {"text", QString::fromStdString(b.box.text)},
                                 {"icon", iconName(b.box.icon)},
                                 {"answer", answerName(b.answer)}});
    return array;
}

QJsonObject resultJson(const QString& command, int status, const std::vector<ShownBox>& boxes) {
    return QJsonObject{{"command", command},
                       {"status", status},
                       {"result", statusName(status)},
                       {"messages", boxesJson(boxes)}};
}

QJsonObject addressesJson(const CodeplugImage& image) {
    QJsonObject codes;
    // One entry per code, keyed by letter: k=0 gives "A", k=1 gives "B", and so on.
    for (int k = 0; k < kCodeCount; ++k)
        codes.insert(QString(QChar('A' + k)),
                     QJsonObject{{"address",
                                  QString::number(image.capcodeAddress(k)).rightJustified(7, '0')},
                                 {"enabled", !image.codeOff(k)}});
    return codes;
}

QJsonObject pagerJson(const PagerOutcome& outcome) {
    return QJsonObject{
        {"firmware", textOrNull(outcome.firmwareText)},
        {"firmwareVersion",
         outcome.firmwareVersion ? QJsonValue(outcome.firmwareVersion) : QJsonValue()},
        {"stamp", textOrNull(outcome.pagerStamp)},
        {"band", outcome.bandByte ? QJsonValue(int(*outcome.bandByte)) : QJsonValue()},
        {"serialNumber", textOrNull(outcome.serialNumber)},
    };
}

void printJson(const QJsonObject& object) {
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Indented).constData(), stdout);
    // Flushed at once so the JSON is on stdout before any later output of the process.
    std::fflush(stdout);
}

} // namespace tarnholm::cli
