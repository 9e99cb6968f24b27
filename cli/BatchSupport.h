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

// Exit codes beside 0 (done), 1 (failure) and 2 (usage).
constexpr int ExitClocksNotRead = 3; // some registered clock did not deliver its log
constexpr int ExitWorkLocked = 4;    // another workstation holds the work's lock
// Prints the message like fail() and returns `code`.
int failWith(int code, const QString& message);

// "YYYY-MM" naming a real month.
bool isMonthKey(const QString& text);

// --wait SECONDS (default 0): how long to wait for a work lock another workstation holds.
std::optional<int> waitSeconds(const BatchOptions& options, QString* error);
// Runs `work` as a job on a connection of its own to the context's database, printing
// its steps; false (with `error`) when it could not start.
bool runBatchJob(BatchContext& context, const QString& title, const JobWork& work, QString* error);

} // namespace kova
