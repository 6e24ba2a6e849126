#pragma once
// Option parsing for one tarnholm-cli command. QCommandLineParser does the parsing; the help text
// and the usage errors are this tool's own: the help names the program and the command
// ("tarnholm-cli read [options] --port PORT -o FILE"), marks the required options and offers no
// Qt options, and every usage error starts with the program and the command and points to --help.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarnholm::cli {

inline constexpr const char* kProgramName = "tarnholm-cli";

enum class OptionRole {
    Optional,
    Required, // the command needs it (its help says so)
    Alone,    // the command does something else and needs nothing more (e.g. --list-controls)
};

class CommandParser {
public:
    explicit CommandParser(QString command);

    // The names follow QCommandLineParser's, so a command reads the same on either.
    void setApplicationDescription(const QString& text) { m_description = text; }
    void addOption(const QCommandLineOption& option, OptionRole role = OptionRole::Optional);
    // syntax: how the usage line shows it ("FILE", "[FILE]"); the name by default.
    void addPositionalArgument(const QString& name, const QString& description,
                               const QString& syntax = {});

    // Parses the arguments after the command name. Returns the exit status when the command ends
    // here: 0 after printing the help, 2 after a usage error (unknown option, missing value,
    // missing required option).
    std::optional<int> parse(const QStringList& args);

    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    QString value(const QString& name) const { return m_parser.value(name); }
    QStringList values(const QString& name) const { return m_parser.values(name); }
    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

    QString helpText() const;
    // "tarnholm-cli COMMAND: message", then where the help is; returns the usage status (2).
    int usageError(const QString& message) const;
    // "tarnholm-cli COMMAND"
    QString commandName() const;

private:
    struct Option {
        QCommandLineOption option;
        OptionRole role;
    };
    struct Positional {
        QString name;
        QString description;
        QString syntax;
    };

    QString m_command;
    QString m_description;
    QCommandLineParser m_parser;
    std::vector<Option> m_options;
    std::vector<Positional> m_positionals;
};

// Prints a usage error of the program itself ("tarnholm-cli: ...") with the pointer to
// 'tarnholm-cli --help'; returns the usage status.
int programUsageError(const QString& message);

// Wraps text to lines of at most width characters, each indented by indent spaces but the first.
QString wrapText(const QString& text, int indent, int width = 79);

} // namespace tarnholm::cli
