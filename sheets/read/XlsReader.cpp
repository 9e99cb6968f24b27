#include "sheets/read/XlsReader.h"

#include "sheets/read/SheetMessages.h"
#include "sheets/read/XlsAnswer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVA_XLS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KOVA_XLS_ASAN 1
#endif

namespace kova::sheets {

namespace {

const QString kChildName = u"kova-xls-read"_s;

void limit(int resource, rlim_t value, rlim_t hard)
{
    const rlimit bound{value, hard};
    ::setrlimit(resource, &bound);
}

// Why a child that did not answer cleanly failed, in the words of the message.
QString childFailure(const QProcess& child, const XlsReader::Limits& limits)
{
    if (child.exitStatus() == QProcess::NormalExit) {
        if (child.exitCode() == kXlsChildOutOfMemory)
            return u"la lecture du fichier XLS a dépassé la mémoire permise (%1 Mo)"_s.arg(
                limits.memoryBytes >> 20);
        return u"le lecteur XLS s'est arrêté avec le code %1"_s.arg(child.exitCode());
    }
    // On a crash, QProcess gives the signal as the exit code.
    if (child.exitCode() == SIGXCPU)
        return u"la lecture du fichier XLS a dépassé son temps de calcul (%1 s)"_s.arg(limits.cpuSeconds);
    return u"le lecteur XLS s'est arrêté brutalement (signal %1) : fichier XLS endommagé "
           "ou piégé"_s.arg(child.exitCode());
}

} // namespace

QString XlsReader::childProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + kChildName;
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString buildDir = QString::fromUtf8(KOVA_BUILD_DIR);
    const QString built = buildDir + u"/tools/kova-xls-read/"_s + kChildName;
    if (QDir::cleanPath(QCoreApplication::applicationDirPath()).startsWith(buildDir + u'/') &&
        QFileInfo(built).isExecutable())
        return built;
    return QString();
}

std::unique_ptr<XlsReader> XlsReader::open(const QString& path, QString* error, const Limits& limits)
{
    const QString program = limits.program.isEmpty() ? childProgram() : limits.program;
    if (program.isEmpty()) {
        *error =
            unreadable(path, u"le lecteur XLS (%1) n'est pas installé à côté du programme"_s.arg(kChildName));
        return nullptr;
    }

    QProcess child;
    child.setProgram(program);
    child.setArguments({path});
    child.setStandardInputFile(QProcess::nullDevice());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef KOVA_XLS_ASAN
    // A sanitized child: FreeXL's leaks do not matter in a process about to end, a finding
    // ends the child by a signal, and a segmentation fault in FreeXL (not instrumented) ends
    // it by SIGSEGV, as it would without the sanitizer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0:abort_on_error=1:handle_segv=0"_s);
    child.setProcessEnvironment(environment);
#endif
    child.setChildProcessModifier([limits] {
#ifndef KOVA_XLS_ASAN // the address sanitizer reserves terabytes of address space
        limit(RLIMIT_AS, rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes));
#endif
        // SIGXCPU at the soft limit; the hard one, a second later, kills a child that ignores it.
        limit(RLIMIT_CPU, rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 1);
        limit(RLIMIT_CORE, 0, 0);
        // The child gets its standard channels only: no database socket or open file of the
        // program reaches the process that parses the outside file.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    });
    child.start();
    if (!child.waitForStarted()) {
        *error = unreadable(path, u"le lecteur XLS (%1) n'a pas pu être lancé : %2"_s.arg(
                                      QDir::toNativeSeparators(program), child.errorString()));
        return nullptr;
    }

    QByteArray answer;
    QString failure;
    const QDeadlineTimer deadline(limits.wallMilliseconds);
    while (child.state() != QProcess::NotRunning) {
        const bool ready = child.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
        answer += child.readAllStandardOutput();
        if (answer.size() > kMaxXlsAnswerBytes) {
            failure = u"la réponse du lecteur XLS dépasse %1 Mo"_s.arg(kMaxXlsAnswerBytes >> 20);
            break;
        }
        if (!ready && child.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) { // also for a child that keeps writing a little
            failure = u"la lecture du fichier XLS a duré plus de %1 s et a été arrêtée"_s.arg(
                QString::number(limits.wallMilliseconds / 1000.0, 'g', 4).replace(u'.', u','));
            break;
        }
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(-1);
    }
    if (failure.isEmpty()) {
        answer += child.readAllStandardOutput();
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            failure = childFailure(child, limits);
    }

    std::unique_ptr<XlsReader> reader(new XlsReader);
    XlsAnswer decoded;
    QString problem;
    if (failure.isEmpty() && !decodeXlsAnswer(answer, &decoded, &problem))
        failure = u"réponse illisible du lecteur XLS : %1"_s.arg(problem);
    if (!failure.isEmpty()) {
        *error = unreadable(path, failure);
        return nullptr;
    }
    if (!decoded.error.isEmpty() && decoded.rows.isEmpty()) {
        *error = unreadable(path, decoded.error);
        return nullptr;
    }
    reader->m_1904 = decoded.system1904;
    reader->m_rows = std::move(decoded.rows);
    if (!decoded.error.isEmpty())
        reader->m_error = unreadable(path, decoded.error);
    return reader;
}

bool XlsReader::nextRow(Row& row)
{
    if (m_next >= m_rows.size())
        return false;
    row = std::move(m_rows[m_next++]);
    return true;
}

} // namespace kova::sheets
