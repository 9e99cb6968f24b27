/*
 * Collects the clocks' records, either in one round or at a regular interval until a signal stops
 * it, with a push receiver beside the rounds if enabled. runCollect checks the options, opens the
 * database, starts the receiver, installs the signal handling and only then runs rounds, each as a
 * job through runBatchJob. A stop travels two ways: stopAsked is polled by the running round, and
 * stopPipe wakes the event loop between rounds. Rounds and receiver both write through one
 * CollectLog, whose mutex keeps their lines apart.
 */
#include "cli/CollectCommand.h"

#include "attendance/Collector.h"
#include "cli/BatchSupport.h"
#include "devices/DeviceSettings.h"
#include "devices/push/PushService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <mutex>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr qint64 LogRotateBytes = 1024 * 1024;

// At file scope because a signal handler receives no context of its own.
std::atomic<bool> stopAsked{false};
int stopPipe[2] = {-1, -1};

// May interrupt the program at any point, so it does no more than an atomic store and write(),
// which is allowed in a signal handler; no logging, allocation or Qt call belongs here.
extern "C" void onStopSignal(int)
{
    stopAsked.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

// The lines of each round and of the push receiver, on the output and in the log file
// when one is set; the file is moved to "<file>.1" once it passes LogRotateBytes. Any thread.
class CollectLog
{
public:
    explicit CollectLog(QString path) : m_path(std::move(path)) {}
    void write(const QStringList& lines)
    {
        // Held for the whole call, so a batch of lines stays together and two threads cannot both
        // move the file.
        std::lock_guard lock(m_mutex);
        const QString stamp = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        for (const QString& line : lines)
            out() << line << Qt::endl;
        if (m_path.isEmpty())
            return;
        // Tested before writing: a file just under the limit still takes this whole batch and is
        // moved at the next call.
        if (QFile::exists(m_path) && QFileInfo(m_path).size() > LogRotateBytes) {
            // QFile::rename does not overwrite, so the old ".1" must go first. One earlier file is
            // kept.
            QFile::remove(m_path + u".1"_s);
            QFile::rename(m_path, m_path + u".1"_s);
        }
        QFile file(m_path);
        if (!file.open(QIODevice::Append | QIODevice::Text)) {
            // Warns once per run; later lines still reach the output even though the file cannot
            // be opened.
            if (!m_warned)
                QTextStream(stderr) << u"kova-batch: journal %1 non écrit (%2)"_s.arg(m_path,
                                                                                      file.errorString())
                                    << Qt::endl;
            m_warned = true;
            return;
        }
        for (const QString& line : lines)
            file.write((stamp + u' ' + line + u'\n').toUtf8());
    }

private:
    QString m_path;
    bool m_warned = false;
    std::mutex m_mutex;
};

// The log's lines of a round: one per clock that failed, and the round's summary.
QStringList logLines(const CollectRound& round)
{
    QStringList lines;
    int failed = 0;
    for (const QString& line : round.lines())
        if (line.contains(u" : non lue ("_s)) {
            lines << line;
            ++failed;
        }
    lines
        << u"Tour de collecte : %1 pointeuse(s), %2 en échec, %3 pointage(s) ajouté(s), %4 jour(s) recalculé(s)"_s
               .arg(round.clocks.size())
               .arg(failed)
               .arg(round.added())
               .arg(round.staffDays);
    if (!round.lockMessage.isEmpty())
        lines << u"Collecte non faite : %1"_s.arg(round.lockMessage);
    if (round.stopped)
        lines << u"Collecte arrêtée entre deux pointeuses : rien n'a été enregistré."_s;
    if (!round.error.isEmpty())
        lines << round.error;
    for (const QString& alert : round.alerts)
        lines << u"Alerte : "_s + alert;
    return lines;
}

} // namespace

int runCollect(const QStringList& arguments)
{
    QString error;
    // The Seconds kind serves here as "whole number, 0 or more" for minutes and the port as well,
    // which is why both get a range test of their own after parsing.
    const CommandSyntax syntax =
        CommandSyntax::onDatabase({{u"--every"_s, OptionKind::Seconds, u"MINUTES"_s},
                                   {u"--once"_s, OptionKind::Switch},
                                   {u"--wait"_s, OptionKind::Seconds},
                                   {u"--push"_s, OptionKind::Switch},
                                   {u"--push-port"_s, OptionKind::Seconds, u"PORT"_s},
                                   {u"--push-address"_s, OptionKind::Address}});
    const auto options = parseOptions(arguments, syntax, &error);
    if (!options)
        return usageError(error);
    // The kind accepts 0, which would leave no time between rounds.
    if (options->has(u"--every"_s) && options->seconds(u"--every"_s) <= 0)
        return usageError(u"--every : au moins une minute"_s);
    if (options->has(u"--push-port"_s) &&
        (options->seconds(u"--push-port"_s) <= 0 || options->seconds(u"--push-port"_s) > 65535))
        return usageError(u"--push-port n'est pas un numéro de port."_s);
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    const std::optional<TimeClockOptions> deviceOptions = timeClockOptions(context->settings, &error);
    if (!deviceOptions)
        return fail(error);

    CollectorOptions collector;
    collector.device = *deviceOptions;
    collector.holder = batchHolder();
    collector.lockWaitSeconds = options->seconds(u"--wait"_s);
    collector.clearAfterDays = context->settings.collectorClearAfterDays;
    const bool once = options->has(u"--once"_s);
    const int minutes = options->has(u"--every"_s) ? options->seconds(u"--every"_s)
                                                   : context->settings.collectorIntervalMinutes;
    // An empty path means output only, so a single round leaves the log file alone.
    CollectLog log(once ? QString() : context->settings.collectorLogFile);

    // The push receiver in the same process: its uploads and the rounds share the work
    // locks, and its computation runs beside the rounds' on its own connection.
    std::optional<PushConfig> push = pushConfig(context->settings, &error);
    // Tested for a single round too: push settings that cannot be read stop the command either
    // way.
    if (!push)
        return fail(error);
    if (once && options->has(u"--push"_s))
        return usageError(u"--push : le récepteur tourne avec la collecte continue, pas avec --once"_s);
    // A single round hosts no receiver.
    push->enabled = !once && (push->enabled || options->has(u"--push"_s));
    // The command line wins over the settings for the port and the address, so both are replaced
    // before the receiver starts.
    if (options->has(u"--push-port"_s))
        push->port = options->seconds(u"--push-port"_s);
    if (options->has(u"--push-address"_s))
        push->address = options->value(u"--push-address"_s);
    push->sourceConnection = context->data->connectionName();
    push->dialect = context->data->dialect();
    // Declared after log, so it is destroyed before it: its callback holds a reference to log. The
    // local variable push does not hide the namespace here, since a name before :: is not looked
    // up among variables.
    push::PushService receiver;
    receiver.log = [&log](const QString& line) { log.write({line}); };
    if (push->enabled && !receiver.start(*push, &error))
        return fail(error);

    // SIGTERM and SIGINT: the round stops between clocks, the wait between rounds at once.
    if (::pipe(stopPipe) != 0)
        return fail(u"arrêt par signal impossible à préparer"_s);
    // Zeroed flags leave out SA_RESTART, so a blocking system call may return early when the
    // signal arrives. The pipe must exist before the handlers are installed, because the handler
    // writes to it.
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // The byte is never read, so the pipe stays readable: a signal that comes before the loop runs
    // still ends it once it does.
    QSocketNotifier stopNotifier(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::exit(0); });

    int lastCode = 0;
    // Returns 1 when the job could not start, otherwise the round's own exit code. The result is
    // filled by the job through a reference and read only after runBatchJob has returned.
    auto round = [&]() {
        CollectRound result;
        QString jobError;
        if (!runBatchJob(
                *context, u"Collecte des pointages"_s,
                [&](const DbRef& db, JobProgress& progress) {
                    progress.onStep = {}; // the round's lines say it all
                    result = Collector(db, collector).runRound(progress, [] { return stopAsked.load(); });
                },
                &jobError)) {
            log.write({u"Collecte non faite : %1"_s.arg(jobError)});
            return 1;
        }
        // A single round prints every line; continuous rounds keep only failures and a summary, so
        // the log grows slowly.
        log.write(once ? result.lines() : logLines(result));
        return result.exitCode();
    };
    if (once) {
        lastCode = round();
        // Codes 4 and 3 from the round match ExitWorkLocked and ExitClocksNotRead; both get a
        // message on the error output, and any other code is returned without one.
        if (lastCode == 4)
            return failWith(ExitWorkLocked, u"les pointages sont tenus par un autre poste"_s);
        if (lastCode == 3)
            QTextStream(stderr) << u"kova-batch: pointeuse(s) non lue(s)"_s << Qt::endl;
        return lastCode;
    }
    log.write({u"Collecte automatique toutes les %1 minute(s)"_s.arg(minutes)});
    QTimer timer;
    timer.setInterval(minutes * 60 * 1000);
    QObject::connect(&timer, &QTimer::timeout, qApp, [&] {
        // Tested before the round so that none starts after a stop, and again after it because the
        // signal may have come meanwhile.
        if (!stopAsked.load())
            lastCode = round();
        if (stopAsked.load())
            QCoreApplication::exit(0);
    });
    // Puts the first round inside the event loop, where exit() takes effect; called before exec()
    // it would do nothing. The timer starts only after this round, so the first interval counts
    // from its end.
    QTimer::singleShot(0, qApp, [&] {
        lastCode = round();
        if (stopAsked.load())
            QCoreApplication::exit(0);
        else
            timer.start();
    });
    QCoreApplication::exec();
    // The receiver is stopped while log and the context still exist, and before the closing line,
    // so that line comes last.
    if (receiver.isRunning()) {
        receiver.stop();
        log.write({u"Récepteur push arrêté"_s});
    }
    log.write({u"Collecte arrêtée"_s});
    return 0;
}

} // namespace kova
