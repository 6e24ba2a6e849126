/*
 * Wraps QCommandLineParser while keeping its own record of each option's role and each positional
 * argument. This lets the help text and usage errors be built here rather than by Qt. The
 * constructor adds -h/--help; a command adds its options and arguments, then calls parse. parse
 * returns an exit status when the command must stop (help printed or usage error) and nullopt when
 * it should run. helpText builds the usage line, the wrapped description, and a two-column list of
 * options and arguments.
 */
#include "CommandParser.h"

#include "Commands.h"

#include <algorithm>
#include <cstdio>

namespace tarnholm::cli {

namespace {

// "-o, --output FILE" as the help lists an option.
QString optionSyntax(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? "-" : "--") + name;
    QString text = names.join(", ");
    if (!option.valueName().isEmpty())
        text += " " + option.valueName();
    return text;
}

// "--port PORT" or "-o FILE" as the usage line shows a required option: its short name if any.
QString usageSyntax(const QCommandLineOption& option) {
    QString name = option.names().first();
    // The last one-letter name found replaces the first name, so the short form is shown when one
    // exists.
    for (const QString& n : option.names())
        if (n.size() == 1)
            name = n;
    QString text = (name.size() == 1 ? "-" : "--") + name;
    if (!option.valueName().isEmpty())
        text += " " + option.valueName();
    return text;
}

// A first letter in lower case: Qt's "Unknown option 'x'." follows our own prefix.
QString lowerFirst(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace

// Splits the text into paragraphs at newlines and packs each paragraph's words greedily. The first
// output line has no indent, because the caller has already written the name column before it.
QString wrapText(const QString& text, int indent, int width) {
    QString out;
    const QStringList paragraphs = text.split('\n');
    const QString pad(indent, ' ');
    bool firstLine = true;
    for (const QString& paragraph : paragraphs) {
        QString line;
        const QStringList words = paragraph.split(' ', Qt::SkipEmptyParts);
        auto flush = [&] {
            out += (firstLine ? QString() : pad) + line + "\n";
            firstLine = false;
            line.clear();
        };
        for (const QString& word : words) {
            // The width includes the indent. With indent 30 and width 79, a line holding "abc" and
            // a 46-letter word gives 30+3+1+46 = 80, so the word starts a new line. A word longer
            // than the width still goes alone on its own line.
            if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width)
                flush();
            line += (line.isEmpty() ? "" : " ") + word;
        }
        // An empty paragraph still produces a line, so a blank line in the text stays in the
        // output.
        flush();
    }
    return out;
}

CommandParser::CommandParser(QString command) : m_command(std::move(command)) {
    addOption({{"h", "help"}, "Show this help and exit."});
}

void CommandParser::addOption(const QCommandLineOption& option, OptionRole role) {
    m_parser.addOption(option);
    m_options.push_back({option, role});
}

void CommandParser::addPositionalArgument(const QString& name, const QString& description,
                                          const QString& syntax) {
    m_parser.addPositionalArgument(name, description, syntax);
    m_positionals.push_back({name, description, syntax.isEmpty() ? name : syntax});
}

QString CommandParser::commandName() const {
    return QString(kProgramName) + " " + m_command;
}

std::optional<int> CommandParser::parse(const QStringList& args) {
    // QCommandLineParser treats the first element as the program name, so the command's name is
    // put there. Its error text is lowercased because it follows "tarnholm-cli COMMAND: ".
    if (!m_parser.parse(QStringList{commandName()} + args))
        return usageError(lowerFirst(m_parser.errorText()));
    if (m_parser.isSet("help")) {
        std::fputs(qPrintable(helpText()), stdout);
        return Ok;
    }
    // An Alone option ends the checks before required options are tested, so --list-controls needs
    // no -o.
    for (const Option& o : m_options)
        if (o.role == OptionRole::Alone && m_parser.isSet(o.option.names().first()))
            return std::nullopt;
    for (const Option& o : m_options)
        if (o.role == OptionRole::Required && !m_parser.isSet(o.option.names().first()))
            return usageError(usageSyntax(o.option) + " is required");
    return std::nullopt;
}

QString CommandParser::helpText() const {
    QString usage = "Usage: " + commandName() + " [options]";
    for (const Option& o : m_options)
        if (o.role == OptionRole::Required)
            usage += " " + usageSyntax(o.option);
    for (const Positional& p : m_positionals)
        usage += " " + p.syntax;
    QString text = usage + "\n";
    if (!m_description.isEmpty())
        text += "\n" + wrapText(QString(m_description).replace('\n', "\n\n"), 0);

    // Names in one column, descriptions beside them.
    int column = 0;
    for (const Option& o : m_options)
        column = std::max<int>(column, optionSyntax(o.option).size());
    for (const Positional& p : m_positionals)
        column = std::max<int>(column, p.name.size());
    // The column is the widest name plus 4, capped at 30. A widest name of "-o, --output OUT" (16
    // characters) gives 20.
    column = std::min(column + 4, 30);
    auto entry = [&](const QString& name, const QString& description) {
        QString line = "  " + name;
        // When the indented name leaves fewer than two spaces before the column, the description
        // starts on the next line at the column. With column 30, a 29-character name gives 31 + 2
        // > 30.
        if (line.size() + 2 > column) {
            line += "\n";
            line += QString(column, ' ');
        } else {
            line = line.leftJustified(column);
        }
        return line + wrapText(description, column);
    };

    text += "\nOptions:\n";
    for (const Option& o : m_options) {
        QString description = o.option.description();
        if (o.role == OptionRole::Required)
            description = "Required. " + description;
        if (!o.option.defaultValues().isEmpty())
            description += " Default: " + o.option.defaultValues().join(',') + ".";
        text += entry(optionSyntax(o.option), description);
    }
    if (!m_positionals.empty()) {
        text += "\nArguments:\n";
        for (const Positional& p : m_positionals)
            text += entry(p.name, p.description);
    }
    return text;
}

int CommandParser::usageError(const QString& message) const {
    // Returns the usage status so the caller can exit with it.
    std::fprintf(stderr, "%s: %s\nRun '%s --help' for its options.\n", qPrintable(commandName()),
                 qPrintable(message), qPrintable(commandName()));
    return Usage;
}

int programUsageError(const QString& message) {
    std::fprintf(stderr, "%s: %s\nRun '%s --help' for the commands.\n", kProgramName,
                 qPrintable(message), kProgramName);
    return Usage;
}

} // namespace tarnholm::cli
