#pragma once

#include "cli/BatchOptions.h"
#include "cli/ConsolePrompt.h"
#include "data/Settings.h"
#include "data/TData1.h"
#include "platform/PosixPlatform.h"

#include <QTextStream>

#include <memory>

namespace kova {

using namespace Qt::StringLiterals;

// What every subcommand shares: the settings, the data module without windows, the
// database named by --folder or --database, and its output.
struct BatchContext
{
    Settings settings;
    PosixPlatform platform;
    ConsolePrompt prompt;
    std::unique_ptr<TData1> data;
    QString server = u"127.0.0.1"_s;
    QString database;
};

// Reads the settings (--settings or the default file) and points the data module at the
// program folder of --folder, or at the database of --database HOST:PATH (options that
// CommandSyntax::onDatabase or onFolder checked).
std::unique_ptr<BatchContext> makeContext(const BatchOptions& options, QString* error);
// Opens the context's database and prints the connection line.
bool connectDatabase(BatchContext& context, QString* error);

// With --admin-password-stdin, the administrator's password read from the first line of
// the standard input, for the prompt to give when the work asks it. False when none came.
bool takeAdministratorPassword(const BatchOptions& options, BatchContext& context, QString* error);
// The option itself, for the syntax of the commands that take it.
inline const QString AdminPasswordOption = u"--admin-password-stdin"_s;
// Why work on the database of another machine cannot start without that option; empty
// when it can.
QString administratorPasswordMissing(const BatchOptions& options, const BatchContext& context);

QTextStream& out();
int fail(const QString& message);

// Exit codes beside 0 (done) and 1 (failure).
constexpr int ExitUsage = 2;         // a command line refused before any work
constexpr int ExitClocksNotRead = 3; // some registered clock did not deliver its log
constexpr int ExitWorkLocked = 4;    // another workstation holds the work's lock
// Prints the message like fail() and returns `code`.
int failWith(int code, const QString& message);
// A usage error: the message, exit code ExitUsage.
int usageError(const QString& message);
// Runs `work` as a job on a connection of its own to the context's database, printing
// its steps; false (with `error`) when it could not start.
bool runBatchJob(BatchContext& context, const QString& title, const JobWork& work, QString* error);

} // namespace kova
