#pragma once

#include "ConsolePrompt.h"
#include "PosixPlatform.h"
#include "Settings.h"
#include "TData1.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>

namespace kova {

// What every subcommand shares: its options, the settings, the data module without
// windows, the database named by --folder or --database, and its output.
struct BatchOptions
{
    QHash<QString, QString> values;
    QSet<QString> flags;
    QString value(const QString& key) const { return values.value(key); }
    bool has(const QString& key) const { return values.contains(key) || flags.contains(key); }
};

// "--key value" options from `valued`, bare switches from `switches`; anything else is refused.
std::optional<BatchOptions> parseOptions(const QStringList& arguments, const QStringList& valued,
                                         const QStringList& switches, QString* error);

struct BatchContext
{
    Settings settings;
    PosixPlatform platform;
    ConsolePrompt prompt;
    std::unique_ptr<TData1> data;
    QString server = QStringLiteral("127.0.0.1");
    QString database;
};

// Reads the settings (--settings or the default file) and points the data module at the
// program folder of --folder, or at the database of --database HOST:PATH. With
// `databaseAllowed` false only --folder is accepted.
std::unique_ptr<BatchContext> makeContext(const BatchOptions& options, bool databaseAllowed, QString* error);
// Opens the context's database and prints the connection line.
bool connectDatabase(BatchContext& context, QString* error);

QTextStream& out();
int fail(const QString& message);

} // namespace kova
