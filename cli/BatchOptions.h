#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

namespace kova {

// What an option's value must look like; checked when the command line is read.
enum class OptionKind
{
    Switch,   // no value
    Text,     // any value
    Date,     // YYYY-MM-DD, a real day
    Month,    // YYYY-MM, a real month
    Seconds,  // a whole number, 0 or more
    HostPath, // HOST:PATH
    Address,  // an IPv4 address A.B.C.D
};

struct OptionRule
{
    OptionRule(QString optionName, OptionKind optionKind = OptionKind::Text, QString valueShape = {})
        : name(std::move(optionName)), kind(optionKind), shape(std::move(valueShape))
    {}
    QString name;
    OptionKind kind;
    QString shape; // how the value is named in messages ("FICHIER"), for Text options
};

// What a subcommand accepts. Everything here is checked before any work; a command line
// that breaks a rule is a usage error.
struct CommandSyntax
{
    struct Order
    {
        QString first;
        QString last;
        QString why; // what the reversed pair would mean
    };

    QList<OptionRule> options;
    QStringList required;          // each must be given
    QList<QStringList> exactlyOne; // one, and only one, of each group
    QList<QStringList> together;   // all of a group or none
    QList<Order> ordered;          // `first` not after `last`, when both are given (Date, Address)

    // The target of most subcommands: --folder DIR or --database HOST:PATH, and --settings FILE.
    static CommandSyntax onDatabase(QList<OptionRule> extra);
    // --folder DIR (required) and --settings FILE.
    static CommandSyntax onFolder(QList<OptionRule> extra);
};

// The options of a command line that follows its subcommand's syntax.
struct BatchOptions
{
    QHash<QString, QString> values;
    QSet<QString> flags;
    QString value(const QString& key) const { return values.value(key); }
    bool has(const QString& key) const { return values.contains(key) || flags.contains(key); }
    // The value of a Date option (invalid when absent).
    QDate date(const QString& key) const;
    // The value of a Seconds option, `absent` when not given.
    int seconds(const QString& key, int absent = 0) const;
};

// Reads `arguments` by `syntax`: unknown, repeated or misplaced options, missing values,
// values of the wrong shape and broken rules are refused with a message naming the option.
std::optional<BatchOptions> parseOptions(const QStringList& arguments, const CommandSyntax& syntax,
                                         QString* error);

// "YYYY-MM" naming a real month.
bool isMonthKey(const QString& text);

} // namespace kova
