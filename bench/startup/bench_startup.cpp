// Times the program's start, from launching KOVA_ZEVIZEDEZ to its connection dialog
// painted, beside a bare Qt dialog's start (this program with --bare) in the same run.
// Both are launched the same way and run offscreen; each says "shown" once painted.
// Goal: the program within 0.1 s.
//
//   bench_startup [--runs R] [--compare PROGRAM]
//   default: 7 runs each, after one start that prepares the folder; --compare also times
//   another build of the program (an older one, say) in the same runs, from its own folder.
#include "tests/support/TestDatabase.h"
#include "ui/ShownProbe.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void die(const QString& what)
{
    QTextStream(stderr) << "bench_startup: " << what << Qt::endl;
    std::exit(1);
}

int bareDialog(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(u"Connexion"_s));
    closeWhenShown(dialog);
    dialog.exec();
    return 0;
}

// Seconds from launching `program` to its "shown" line; it is then left to end.
double timeToShown(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                   const QString& cwd)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(cwd);
    // The offscreen platform's warnings would drown the figures.
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray out;
    while (!out.contains("shown\n")) {
        if (!process.waitForReadyRead(60000))
            die(u"%1 ended or hung before its window was shown: %2"_s.arg(program, QString::fromUtf8(out)));
        out += process.readAllStandardOutput();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    process.waitForFinished(60000);
    return seconds;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--bare") == 0)
            return bareDialog(argc, argv);
    QCoreApplication app(argc, argv);
    int runs = 7;
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(u"--runs"_s);
    if (at > 0 && at + 1 < args.size())
        runs = qMax(1, args.at(at + 1).toInt());

    const qsizetype compareAt = args.indexOf(u"--compare"_s);
    const QString compared =
        compareAt > 0 && compareAt + 1 < args.size() ? args.at(compareAt + 1) : QString();

    // A program folder of its own, prepared by a first start that is not timed.
    QTemporaryDir folder, otherFolder, config, cwd;
    auto place = [](const QString& source, const QTemporaryDir& dir) {
        const QString program = dir.filePath(u"KOVA_ZEVIZEDEZ"_s);
        if (!test::openToDatabaseServer(dir.path()) || !QFile::copy(source, program) ||
            !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            die(u"cannot prepare the program folder %1"_s.arg(dir.path()));
        return program;
    };
    const QString program = place(QStringLiteral(KOVA_PROGRAM), folder);
    const QString other = compared.isEmpty() ? QString() : place(compared, otherFolder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KOVA_SETTINGS"_s, Settings::defaultPath());
    env.insert(u"XDG_CONFIG_HOME"_s, config.path()); // registry writes
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"KOVA_CLOSE_WHEN_SHOWN"_s, u"1"_s);
    const double first = timeToShown(program, {}, env, cwd.path());
    const QString self = QCoreApplication::applicationFilePath();
    timeToShown(self, {u"--bare"_s}, env, cwd.path());
    if (!other.isEmpty())
        timeToShown(other, {}, env, cwd.path());

    QList<double> programTimes, bareTimes, otherTimes;
    for (int run = 0; run < runs; ++run) {
        bareTimes << timeToShown(self, {u"--bare"_s}, env, cwd.path());
        programTimes << timeToShown(program, {}, env, cwd.path());
        if (!other.isEmpty())
            otherTimes << timeToShown(other, {}, env, cwd.path());
    }
    const double bare = median(bareTimes);
    const double start = median(programTimes);
    QTextStream out(stdout);
    out << QString::asprintf("first start (folder prepared) %6.3f s, then median of %d runs:\n", first, runs)
        << QString::asprintf("  bare Qt dialog      %6.3f s\n", bare)
        << QString::asprintf("  connection dialog   %6.3f s   x%.2f of the bare dialog   goal 0.100 s: %s\n",
                             start, start / bare, start <= 0.1 ? "met" : "missed");
    if (!other.isEmpty()) {
        const double then = median(otherTimes);
        out << QString::asprintf(
            "  compared program    %6.3f s   x%.2f of the bare dialog   this one x%.2f of it\n", then,
            then / bare, start / then);
    }
    out << Qt::flush;
    return 0;
}
