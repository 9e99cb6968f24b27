/*
 * Turns a subcommand's arguments into a BatchOptions, or into a French message saying why they are
 * refused. parseOptions walks the arguments once, finds the rule of each key and has valueProblem
 * test the value; ruleProblem then tests the options against each other. The first problem found
 * ends the parse. Later steps lean on earlier ones: after(), date() and seconds() convert strings
 * without a test of their own, because parseOptions has already accepted them.
 * CommandSyntax::onDatabase and onFolder build the tables that drive it.
 */
#include "cli/BatchOptions.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

std::optional<quint32> addressValue(const QString& text)
{
    static const QRegularExpression shape(u"^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"_s);
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    quint32 value = 0;
    for (int part = 1; part <= 4; ++part) {
        const int byte = match.captured(part).toInt();
        // The pattern only limits the number of digits, so 999 gets this far and is refused here.
        if (byte > 255)
            return std::nullopt;
        value = value << 8 | quint32(byte);
    }
    return value;
}

// How a value of `rule` looks, for messages.
QString shapeOf(const OptionRule& rule)
{
    switch (rule.kind) {
    case OptionKind::Date:
        return u"AAAA-MM-JJ"_s;
    case OptionKind::Month:
        return u"AAAA-MM"_s;
    case OptionKind::Seconds:
        return u"SECONDES"_s;
    case OptionKind::HostPath:
        return u"HOTE:CHEMIN"_s;
    case OptionKind::Address:
        return u"A.B.C.D"_s;
    case OptionKind::Switch:
    case OptionKind::Text:
        break;
    }
    return rule.shape;
}

// Why `value` does not suit `rule`; empty when it does.
QString valueProblem(const OptionRule& rule, const QString& value)
{
    switch (rule.kind) {
    case OptionKind::Date:
        if (QDate::fromString(value, u"yyyy-MM-dd"_s).isValid())
            return {};
        return u"date invalide : « %1 » (attendu AAAA-MM-JJ) pour %2"_s.arg(value, rule.name);
    case OptionKind::Month:
        if (isMonthKey(value))
            return {};
        return u"mois invalide : %1 (attendu AAAA-MM) pour %2"_s.arg(value, rule.name);
    case OptionKind::Seconds: {
        bool ok = false;
        // toInt gives 0 for text that is not a number, so the sign test alone would accept "abc".
        // The call on the left sets ok before the right side reads it.
        if (value.toInt(&ok) >= 0 && ok)
            return {};
        return u"%1 attend un nombre de secondes positif ou nul : « %2 »"_s.arg(rule.name, value);
    }
    case OptionKind::HostPath: {
        const qsizetype colon = value.indexOf(u':');
        // Both sides of the first colon must hold something: "srv:/d/x.fdb" passes with its colon
        // at 3, while ":/d" and "srv:" do not. makeContext splits at the same colon.
        if (colon > 0 && colon + 1 < value.size())
            return {};
        return u"%1 attend HOTE:CHEMIN : « %2 »"_s.arg(rule.name, value);
    }
    case OptionKind::Address:
        if (addressValue(value))
            return {};
        return u"adresse invalide : « %1 » (attendu A.B.C.D) pour %2"_s.arg(value, rule.name);
    case OptionKind::Switch:
    case OptionKind::Text:
        break;
    }
    return {};
}

// The pointer leads into the syntax's own list, so it holds only while that list lives unchanged.
// Null means the syntax does not know the name.
const OptionRule* ruleOf(const CommandSyntax& syntax, const QString& name)
{
    for (const OptionRule& rule : syntax.options)
        if (rule.name == name)
            return &rule;
    return nullptr;
}

// The option as messages show it: "--pdf FICHIER".
QString named(const CommandSyntax& syntax, const QString& name)
{
    const OptionRule* rule = ruleOf(syntax, name);
    return rule && !rule->shape.isEmpty() ? name + u' ' + rule->shape : name;
}

// Whether `first` comes after `last`, both of `kind`.
bool after(OptionKind kind, const QString& first, const QString& last)
{
    // Both values must have passed valueProblem, since the optionals are dereferenced untested.
    // The comparison is strict: two equal values are in order.
    if (kind == OptionKind::Address)
        return *addressValue(first) > *addressValue(last);
    return QDate::fromString(first, u"yyyy-MM-dd"_s) > QDate::fromString(last, u"yyyy-MM-dd"_s);
}

// The rules across options; empty when the options keep them.
QString ruleProblem(const CommandSyntax& syntax, const BatchOptions& options)
{
    for (const QString& name : syntax.required)
        if (!options.has(name))
            return u"%1 est obligatoire"_s.arg(name);
    for (const QStringList& group : syntax.exactlyOne) {
        qsizetype given = 0;
        QStringList shown;
        for (const QString& name : group) {
            given += options.has(name) ? 1 : 0;
            shown << named(syntax, name);
        }
        // Catches none given as well as several given, so the message lists the whole group in
        // both cases.
        if (given != 1)
            return u"indiquez %1 (l'un des deux)"_s.arg(shown.join(u" ou "_s));
    }
    for (const QStringList& group : syntax.together) {
        qsizetype given = 0;
        for (const QString& name : group)
            given += options.has(name) ? 1 : 0;
        // For a group of three, 0 or 3 given is accepted; 1 or 2 is refused.
        if (given != 0 && given != group.size())
            return u"%1 vont ensemble"_s.arg(group.join(u" et "_s));
    }
    for (const CommandSyntax::Order& order : syntax.ordered) {
        if (!options.has(order.first) || !options.has(order.last))
            continue;
        const QString first = options.value(order.first);
        const QString last = options.value(order.last);
        // ruleOf cannot return null here, because parseOptions stores an option only after finding
        // its rule. The kind of the first option decides how both are compared, so an ordered pair
        // must share one kind.
        if (!after(ruleOf(syntax, order.first)->kind, first, last))
            continue;
        QString problem = u"%1 (%2) est après %3 (%4)"_s.arg(order.first, first, order.last, last);
        if (!order.why.isEmpty())
            problem += u" : "_s + order.why;
        return problem;
    }
    return {};
}

} // namespace

CommandSyntax CommandSyntax::onDatabase(QList<OptionRule> extra)
{
    CommandSyntax syntax;
    syntax.options = {{u"--folder"_s},
                      {u"--database"_s, OptionKind::HostPath},
                      {u"--settings"_s, OptionKind::Text, u"FICHIER"_s}};
    // The command's own options join the common ones in a single list; ruleOf takes the first
    // match, so a common name given again in extra would be ignored.
    syntax.options += extra;
    syntax.exactlyOne << QStringList{u"--folder"_s, u"--database"_s};
    return syntax;
}

CommandSyntax CommandSyntax::onFolder(QList<OptionRule> extra)
{
    CommandSyntax syntax;
    syntax.options = {{u"--folder"_s}, {u"--settings"_s, OptionKind::Text, u"FICHIER"_s}};
    syntax.options += extra;
    syntax.required << u"--folder"_s;
    return syntax;
}

QDate BatchOptions::date(const QString& key) const
{
    // An absent option yields an empty string, which parses to an invalid date.
    return QDate::fromString(value(key), u"yyyy-MM-dd"_s);
}

int BatchOptions::seconds(const QString& key, int absent) const
{
    return has(key) ? value(key).toInt() : absent;
}

std::optional<BatchOptions> parseOptions(const QStringList& arguments, const CommandSyntax& syntax,
                                         QString* error)
{
    BatchOptions options;
    const auto refuse = [error](const QString& message) {
        *error = message;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& key = arguments[i];
        const OptionRule* rule = ruleOf(syntax, key);
        if (!rule)
            return key.startsWith(u"--"_s) ? refuse(u"option inconnue : %1"_s.arg(key))
                                           : refuse(u"argument inattendu : « %1 »"_s.arg(key));
        // Looks at values and flags alike, so a switch given twice is refused too.
        if (options.has(key))
            return refuse(u"option répétée : %1"_s.arg(key));
        if (rule->kind == OptionKind::Switch) {
            options.flags.insert(key);
            continue;
        }
        // QList::value gives an empty string past the end, so an option standing last without its
        // value ends in the refusal below.
        const QString value = arguments.value(i + 1);
        // A following option is not taken as a value: "--settings --folder" reports a missing
        // value. A single dash passes, so "-5" is left to valueProblem.
        if (value.isEmpty() || value.startsWith(u"--"_s)) {
            const QString shape = shapeOf(*rule);
            return refuse(shape.isEmpty() ? u"valeur manquante après %1"_s.arg(key)
                                          : u"valeur manquante après %1 (attendu %2)"_s.arg(key, shape));
        }
        const QString problem = valueProblem(*rule, value);
        if (!problem.isEmpty())
            return refuse(problem);
        options.values.insert(key, value);
        // Steps over the value just stored; otherwise the next turn would read it as a key.
        ++i;
    }
    const QString problem = ruleProblem(syntax, options);
    if (!problem.isEmpty())
        return refuse(problem);
    return options;
}

bool isMonthKey(const QString& text)
{
    static const QRegularExpression shape(u"^\\d{4}-\\d{2}$"_s);
    // The pattern fixes the digit counts and the date test the range: "2024-13" fits the pattern,
    // but 2024-13-01 is no date.
    return shape.match(text).hasMatch() && QDate::fromString(text + u"-01"_s, u"yyyy-MM-dd"_s).isValid();
}

} // namespace kova
