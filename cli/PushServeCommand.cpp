#include "cli/PushServeCommand.h"

#include "cli/BatchSupport.h"
#include "devices/push/PushService.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// SIGINT and SIGTERM end the event loop through a pipe, so that the receiver stops cleanly.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int runPushServe(const QStringList& arguments)
{
    QString error;
    const auto options = parseOptions(arguments,
                                      CommandSyntax::onDatabase({{u"--push-port"_s, OptionKind::Seconds},
                                                                 {u"--push-address"_s, OptionKind::Address}}),
                                      &error);
    if (!options)
        return usageError(error);
    if (options->has(u"--push-port"_s) && options->value(u"--push-port"_s).toInt() > 65535)
        return usageError(u"--push-port n'est pas un numéro de port."_s);
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    std::optional<PushConfig> config = pushConfig(context->settings, &error);
    if (!config)
        return fail(error);
    if (options->has(u"--push-port"_s))
        config->port = options->value(u"--push-port"_s).toInt();
    if (options->has(u"--push-address"_s))
        config->address = options->value(u"--push-address"_s);
    config->sourceConnection = context->data->connectionName();
    config->dialect = context->data->dialect();

    push::PushService service;
    service.log = [](const QString& line) { out() << line << Qt::endl; };
    if (!service.start(*config, &error))
        return fail(error);

    if (::pipe(signalPipe) != 0)
        return fail(u"signaux non surveillés"_s);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    service.stop();
    out() << "Récepteur push arrêté" << Qt::endl;
    return 0;
}

} // namespace kova
