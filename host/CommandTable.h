#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace tessaly::host {

// The exit codes of a command-line program built on the table.
namespace ExitCode {
constexpr int Success = 0;
constexpr int Failure = 1; // the operation failed: an automation or database error, an unknown request
constexpr int Usage = 2;   // the command line was wrong: nothing was done
}

// The forms an option's value may take. The table checks them before the
// command's handler runs, and its help says which form each option takes.
enum class ValueForm {
    Text,         // anything, the empty text too
    NonEmptyText, // a name, a path
    Int16,        // a whole number from -32768 to 32767
    Single,       // a number a single-precision value holds
    Count,        // a whole number of at least 1
};

struct OptionSpec
{
    QString name;      // without the leading "--"
    QString valueName; // empty: a flag, which takes no value
    QString help;
    ValueForm form = ValueForm::Text;
    bool required = false;
};

struct ArgumentSpec
{
    QString name;
    QString help;
    bool optional = false; // optional arguments come after the required ones
};

// What the table made of one command line: the arguments in order and the
// options given, their values checked.
struct CommandLine
{
    QStringList arguments;
    QHash<QString, QString> options; // name -> value; a flag's value is empty

    bool isSet(const QString &option) const { return options.contains(option); }
    QString value(const QString &option) const { return options.value(option); }
    QString argument(qsizetype index, const QString &absent = {}) const { return arguments.value(index, absent); }
};

struct CommandSpec
{
    QString name; // one word, or a group and a word: "settings get"
    QList<ArgumentSpec> arguments;
    QList<OptionSpec> options;
    QString summary;     // one line, for the program's help
    QString description; // a paragraph, for the command's help
    std::function<int(const CommandLine &)> handler;
};

// A line of a help text's two columns: an option, an exit code, a variable.
struct HelpRow
{
    QString term;
    QString text;
};

// The one description of a program's commands, their arguments and options.
// Both the parsing of a command line and every help text are made from it,
// so that what the help promises is what the parser accepts.
class CommandTable
{
public:
    CommandTable(QString program, QString about);

    void add(CommandSpec command);
    void addExitCode(int code, const QString &meaning);
    void addEnvironment(const QString &variable, const QString &meaning);

    // Runs the command that the arguments (the program's name left out)
    // name. "--help" or "-h" among a command's arguments prints its help to
    // out instead. Throws UsageError, naming the command, for a command line
    // that is wrong; the handler's other failures pass through.
    int run(const QStringList &arguments, QTextStream &out) const;

    // The program's help: every command with its summary, the exit codes and
    // the environment.
    QString help() const;
    // One command's help, or every command of a group ("settings"); throws
    // UsageError for a topic that is no command.
    QString help(const QString &topic) const;
    // "tessaly-host open REQUEST [options]"
    QString synopsis(const CommandSpec &command) const;
    // The synopses of a command or group, one a line; empty for an unknown name.
    QString usageOf(const QString &topic) const;

    const QString &program() const { return m_program; }

    CommandLine parse(const CommandSpec &command, const QStringList &arguments) const;

private:
    const CommandSpec *find(const QString &name) const;
    QList<const CommandSpec *> topic(const QString &name) const;
    bool isGroup(const QString &word) const;
    QString commandHelp(const CommandSpec &command) const;
    QString notes(bool withEnvironment) const;

    QString m_program;
    QString m_about;
    QList<CommandSpec> m_commands;
    QList<HelpRow> m_exitCodes;
    QList<HelpRow> m_environment;
};

// What a value of the form looks like, as help texts and refusals say it.
QString formText(ValueForm form);
// Whether text is a value of the form.
bool hasForm(const QString &text, ValueForm form);

} // namespace tessaly::host
