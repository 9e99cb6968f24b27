#include "attendance/PunchBatch.h"
#include "attendance/PunchDownload.h"
#include "attendance/PunchIntake.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TsqlCheck.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(kova::zksim::SimulatorConfig)

// The download from every registered clock: each clock's outcome with its reason, the
// punches stored in one transaction, nothing lost when a clock fails or the process dies.
class TestPunchDownload : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void failingSecondClockKeepsEveryPreviousPunch_data();
    void failingSecondClockKeepsEveryPreviousPunch();
    void threeDeliveringClocksReplaceWithExactlyTheirPunches();
    void cancelBetweenClocksStoresNothing();
    void heldLockRefusesTheDownload();
    void batchRefusesOnlyTheTakenRow_data();
    void batchRefusesOnlyTheTakenRow();
    void killedDownloadLeavesThePreviousPunchesWhole_data();
    void killedDownloadLeavesThePreviousPunchesWhole();
    void fromAfterToIsRefused();
    void downloadTakesWholeDaysOnceEach();
    void clocksItCannotUseAreNamedAndLeftOut_data();
    void clocksItCannotUseAreNamedAndLeftOut();
    void brokenTransferBringsTheRestNextTime();
    void impossibleDateIsReportedAndSkipped();
    void keyComparesAsTheTableDoes_data();
    void keyComparesAsTheTableDoes();
    void sqlServerTextsPassTheSyntaxCheck();

private:
    void addClock(const QString& number, const QString& ip, int port, const QString& protocole = u"ZkTeco"_s);
    QStringList realPunches();
    DownloadReport download(const QDate& first, const QDate& last);
    std::unique_ptr<AttendanceFixture> m_fx;
};

namespace {

LogEntry entry(const QString& user, const QDateTime& when)
{
    LogEntry e;
    e.userId = user;
    e.time = zk::PackedDateTime::fromDateTime(when);
    return e;
}

QDateTime at(int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, minute, second), Qt::UTC);
}

TimeClockOptions quick()
{
    TimeClockOptions options;
    options.timeoutMs = 1000;
    options.transferTimeoutMs = 1500;
    return options;
}

} // namespace

void TestPunchDownload::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    QVERIFY(m_fx->addStaff(u"7"_s, u"JOUR"_s));
    QVERIFY(m_fx->addStaff(u"9"_s, u"JOUR"_s));
}

void TestPunchDownload::cleanup()
{
    m_fx.reset();
}

void TestPunchDownload::addClock(const QString& number, const QString& ip, int port, const QString& protocole)
{
    QVERIFY(m_fx->exec(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES (?, ?, ?, ?)"_s,
                       {number, ip, port, protocole}));
}

// Every punch but the placeholders, as "number yyyy-MM-dd HH:mm:ss state".
QStringList TestPunchDownload::realPunches()
{
    QSqlQuery q(m_fx->db());
    if (!q.exec(
            u"SELECT MATRICULE, TEMPS, COALESCE(POINTAGE1, '') FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"_s))
        return {u"error"_s};
    QStringList rows;
    while (q.next())
        rows << u"%1 %2 %3"_s.arg(q.value(0).toString(),
                                  fromDbDateTime(q.value(1)).toString(u"yyyy-MM-dd HH:mm:ss"_s),
                                  q.value(2).toString());
    rows.sort();
    return rows;
}

void TestPunchDownload::failingSecondClockKeepsEveryPreviousPunch_data()
{
    QTest::addColumn<SimulatorConfig>("config");
    QTest::addColumn<QString>("reason");
    SimulatorConfig refuses;
    refuses.refuseConnections = true;
    SimulatorConfig keyed;
    keyed.commKey = 4321;
    SimulatorConfig silent;
    silent.delayMs = 60000;
    SimulatorConfig drops;
    drops.dropAfterRecords = 50;
    QTest::newRow("refuses") << refuses << u"connexion refusée"_s;
    QTest::newRow("another key") << keyed << u"clé de communication refusée"_s;
    QTest::newRow("silent") << silent << u"pas de réponse à temps"_s;
    QTest::newRow("drops mid-transfer") << drops << u"connexion coupée pendant le transfert"_s;
}

void TestPunchDownload::failingSecondClockKeepsEveryPreviousPunch()
{
    QFETCH(SimulatorConfig, config);
    QFETCH(QString, reason);
    ZkSimulatorThread first, second, third;
    QVERIFY(first.start(
        {}, {},
        {entry(u"7"_s, at(3, 3, 8, 1)), entry(u"7"_s, at(3, 3, 17, 2)), entry(u"7"_s, at(3, 20, 8, 0))},
        QHostAddress(u"127.0.0.2"_s)));
    QVERIFY(second.start(config, {}, generateLog(200, {}, at(3, 2, 7, 0)), QHostAddress(u"127.0.0.3"_s)));
    QVERIFY(third.start({}, {}, {entry(u"9"_s, at(3, 5, 8, 0)), entry(u"9"_s, at(3, 5, 17, 0))},
                        QHostAddress(u"127.0.0.4"_s)));
    addClock(u"01"_s, u"127.0.0.2"_s, first.port());
    addClock(u"02"_s, u"127.0.0.3"_s, second.port());
    addClock(u"03"_s, u"127.0.0.4"_s, third.port());
    QVERIFY(m_fx->addPunch(u"7"_s, at(3, 4, 8, 0), u"R"_s));
    QVERIFY(m_fx->addPunch(u"9"_s, at(2, 10, 8, 0), u"R"_s));
    QVERIFY(m_fx->addPunch(u"100"_s, at(3, 6, 9, 0), u""_s));
    const QStringList before = realPunches();

    // Deletion asked (no --keep): refused, since the second clock did not deliver.
    const BatchRun run =
        runKovaBatch({u"download"_s, u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file(), u"--from"_s,
                      u"2025-03-01"_s, u"--to"_s, u"2025-03-10"_s},
                     240000);
    QVERIFY2(run.code == 3, qPrintable(run.out + run.err));
    const QString secondLine = u"Pointeuse 02 (127.0.0.3:%1) : non lue (%2)"_s.arg(second.port()).arg(reason);
    for (const QString& line :
         {u"Pointeuse 01 (127.0.0.2:%1) : lue, 3 enregistrement(s) reçu(s), 2 pointage(s) ajouté(s), 0 "
          u"doublon(s) "
          "ignoré(s), 0 rejeté(s), 0 trame(s) erronée(s)\n"_s.arg(first.port()),
          secondLine,
          u"Pointeuse 03 (127.0.0.4:%1) : lue, 2 enregistrement(s) reçu(s), 2 pointage(s) ajouté(s)"_s.arg(
              third.port()),
          u"Pointages ajoutés : 4\n"_s,
          u"Pointages précédents conservés : la pointeuse 02 (%1) n'a pas livré son journal ; les pointages "
          u"lus ont "
          "été ajoutés sans rien supprimer.\n"_s.arg(reason),
          u"Pointages de remplissage : "_s, u"Lignes journalières : "_s, u"Lignes mensuelles : "_s})
        QVERIFY2(run.out.contains(line), qPrintable(line + u"\n---\n"_s + run.out));
    QVERIFY2(run.err.contains(u"pointeuse(s) non lue(s) : 02 (%1)"_s.arg(reason)), qPrintable(run.err));

    // Every previous punch is still there, beside the new ones.
    const QStringList after = realPunches();
    for (const QString& punch : before)
        QVERIFY2(after.contains(punch), qPrintable(punch));
    QCOMPARE(before.size(), after.size() - 4);
    QVERIFY(after.contains(u"7 2025-03-03 08:01:00 "_s) && after.contains(u"9 2025-03-05 17:00:00 "_s));
    QVERIFY(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'N'"_s).toInt() > 0);
    QVERIFY(m_fx->scalar(u"SELECT COUNT(*) FROM RESULT"_s).toInt() > 0);
}

void TestPunchDownload::threeDeliveringClocksReplaceWithExactlyTheirPunches()
{
    LogEntry impossible = entry(u"7"_s, at(3, 2, 8, 0));
    impossible.time.day = 30;
    impossible.time.month = 2;
    ZkSimulatorThread first, second, third;
    QVERIFY(first.start({}, {},
                        {entry(u"7"_s, at(3, 3, 8, 1)), entry(u"7"_s, at(3, 3, 17, 2)), impossible,
                         entry(u"123456789012345678901"_s, at(3, 3, 9, 0)), entry(u"7"_s, at(3, 20, 8, 0))},
                        QHostAddress(u"127.0.0.2"_s)));
    QVERIFY(second.start({}, {}, {entry(u"9"_s, at(3, 4, 8, 30)), entry(u"7"_s, at(3, 3, 17, 2))},
                         QHostAddress(u"127.0.0.3"_s)));
    QVERIFY(third.start({}, {}, {entry(u"9"_s, at(3, 10, 23, 59))}, QHostAddress(u"127.0.0.4"_s)));
    addClock(u"01"_s, u"127.0.0.2"_s, first.port());
    addClock(u"02"_s, u"127.0.0.3"_s, second.port());
    addClock(u"03"_s, u"127.0.0.4"_s, third.port());
    QVERIFY(m_fx->addPunch(u"7"_s, at(3, 3, 8, 1), u"R"_s));
    QVERIFY(m_fx->addPunch(u"9"_s, at(1, 15, 8, 0), u"R"_s));

    DownloadRequest request{QDate(2025, 3, 1), QDate(2025, 3, 10), true, quick(), {u"test"_s, u"P1"_s}, 0};
    JobProgress progress;
    QStringList steps;
    progress.onStep = [&steps](const QString& step) { steps << step; };
    const DownloadReport report = runPunchDownload(m_fx->adb(), request, progress);
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QVERIFY(report.allDelivered());
    QVERIFY(report.previousReplaced);
    QCOMPARE(report.previousDeleted, 2);
    QVERIFY(report.keptReason.isEmpty());
    QVERIFY(report.filled && report.computed);
    QVERIFY(report.counts.dailyRows > 0);

    QCOMPARE(report.clocks.size(), 3);
    const ClockOutcome& one = report.clocks[0];
    QCOMPARE(one.address, u"127.0.0.2:%1"_s.arg(first.port()));
    QCOMPARE(one.recordsRead, 5);
    QCOMPARE(one.added, 2);
    QCOMPARE(one.rejected, 2);
    QCOMPARE(one.issues.size(), 2);
    QCOMPARE(one.badFrames, 0);
    QCOMPARE(report.clocks[1].added, 1);
    QCOMPARE(report.clocks[1].duplicates, 1);
    QCOMPARE(report.clocks[2].added, 1);
    QVERIFY(steps.contains(u"Pointeuse 02 (127.0.0.3:%1) : lecture du journal"_s.arg(second.port())));

    QCOMPARE(realPunches(), (QStringList{u"7 2025-03-03 08:01:00 "_s, u"7 2025-03-03 17:02:00 "_s,
                                         u"9 2025-03-04 08:30:00 "_s, u"9 2025-03-10 23:59:00 "_s}));
    QVERIFY(report.summaryLines().contains(u"Pointages précédents remplacés : 2 supprimé(s)."_s));
    // The replacement leaves its one audit row: the clocks read, who loaded, the counts.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_HISTORIQUE"_s).toInt(), 1);
    QCOMPARE(m_fx->scalar(u"SELECT ACTION1 || '|' || SOURCE1 || '|' || UTILISATEUR || '|' || POSTE || '|' || "
                          "AJOUTES || '|' || SUPPRIMES FROM POINTAGE_HISTORIQUE"_s)
                 .toString(),
             u"CHARGEMENT|Pointeuses 01, 02, 03|test|P1|4|2"_s);
}

void TestPunchDownload::cancelBetweenClocksStoresNothing()
{
    ZkSimulatorThread first, second;
    QVERIFY(first.start({}, {}, {entry(u"7"_s, at(3, 3, 8, 1))}, QHostAddress(u"127.0.0.2"_s)));
    QVERIFY(second.start({}, {}, {entry(u"9"_s, at(3, 4, 8, 1))}, QHostAddress(u"127.0.0.3"_s)));
    addClock(u"01"_s, u"127.0.0.2"_s, first.port());
    addClock(u"02"_s, u"127.0.0.3"_s, second.port());
    QVERIFY(m_fx->addPunch(u"7"_s, at(2, 3, 8, 1), u"R"_s));
    const QStringList before = realPunches();

    JobProgress progress;
    progress.onStep = [&progress](const QString& step) {
        if (step.startsWith(u"Pointeuse 01"_s) && step.contains(u"reçu"_s))
            progress.requestCancel();
    };
    const DownloadRequest request{QDate(2025, 3, 1), QDate(2025, 3, 31), true, quick(), {}, 0};
    const DownloadReport report = runPunchDownload(m_fx->adb(), request, progress);
    QVERIFY(report.cancelled);
    QVERIFY(!report.stored && !report.filled && !report.computed);
    QCOMPARE(report.clocks.size(), 1);
    QCOMPARE(realPunches(), before);
    QVERIFY(report.summaryLines().contains(u"Téléchargement annulé : aucun pointage n'a été enregistré."_s));
}

void TestPunchDownload::heldLockRefusesTheDownload()
{
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, {entry(u"7"_s, at(3, 3, 8, 1))}, QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, u"127.0.0.2"_s, clock.port());
    QSqlDatabase otherDb = QSqlDatabase::cloneDatabase(m_fx->db(), u"other"_s);
    QVERIFY(otherDb.open());
    {
        WorkLock held({otherDb, Dialect::Firebird}, WorkKind::Punches, {u"Admin"_s, u"PC-1"_s});
        QCOMPARE(held.acquire(nullptr, 0), WorkLock::Outcome::Acquired);
        JobProgress progress;
        const DownloadRequest request{QDate(2025, 3, 1), QDate(2025, 3, 31), false, quick(), {}, 0};
        const DownloadReport report = runPunchDownload(m_fx->adb(), request, progress);
        QVERIFY2(report.lockMessage.startsWith(
                     u"Le chargement des pointages est en cours sur le poste « PC-1 »"_s),
                 qPrintable(report.lockMessage));
        QVERIFY(report.clocks.isEmpty() && !report.stored);
        QCOMPARE(clock.call([](ZkSimulator& s) { return s.sessionsOpened(); }), 0);
    }
    otherDb.close();
    otherDb = {};
    QSqlDatabase::removeDatabase(u"other"_s);
}

void TestPunchDownload::batchRefusesOnlyTheTakenRow_data()
{
    QTest::addColumn<int>("rowsPerBatch");
    QTest::newRow("3 rows") << 3;
    QTest::newRow("default") << 0;
}

void TestPunchDownload::batchRefusesOnlyTheTakenRow()
{
    QFETCH(int, rowsPerBatch);
    QList<Punch> punches;
    for (int i = 0; i < 700; ++i)
        punches.append({u"E%1"_s.arg(i % 7), at(4, 1 + i % 28, 6 + (i / 28) % 12, (i / 336) * 10)});
    // Typed meanwhile on another workstation.
    QVERIFY(m_fx->addPunch(punches[4].matricule, punches[4].moment, u"R"_s));
    Transaction transaction(m_fx->db());
    QHash<qsizetype, QString> refused;
    DbError error;
    int reported = 0;
    QVERIFY2(PunchBatch(m_fx->adb(), rowsPerBatch)
                 .insert(punches, &refused, &error, [&](int done) { reported = done; }),
             qPrintable(error.text));
    QVERIFY(transaction.commit(&error));
    QCOMPARE(reported, 700);
    QCOMPARE(refused.keys(), QList<qsizetype>{4});
    QVERIFY(refused.value(4).startsWith(u"Pointage E4 05/04/2025"_s));
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE"_s).toInt(), 700);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = ''"_s).toInt(), 699);
}

void TestPunchDownload::killedDownloadLeavesThePreviousPunchesWhole_data()
{
    QTest::addColumn<SimulatorConfig>("config");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("killAt");
    SimulatorConfig slow;
    slow.delayMs = 40;
    QTest::newRow("during the transfer") << slow << 30000 << u"lecture du journal"_s;
    QTest::newRow("during the store") << SimulatorConfig{} << 100000 << u"Enregistrement des pointages"_s;
}

void TestPunchDownload::killedDownloadLeavesThePreviousPunchesWhole()
{
    QFETCH(SimulatorConfig, config);
    QFETCH(int, records);
    QFETCH(QString, killAt);
    ZkSimulatorThread clock;
    QVERIFY(clock.start(config, {},
                        generateLog(records, {}, QDateTime(QDate(2024, 1, 1), QTime(7, 0), Qt::UTC)),
                        QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, u"127.0.0.2"_s, clock.port());
    for (int d = 1; d <= 20; ++d)
        QVERIFY(m_fx->addPunch(u"7"_s, at(1, d, 8, 0), d % 2 ? u"R"_s : u""_s));
    QVERIFY(m_fx->addPunch(u"7"_s, at(1, 25, 12, 0), u"N"_s));
    const QStringList before = realPunches();

    QProcess process;
    process.start(qEnvironmentVariable("KOVA_BUILD_DIR") + u"/cli/kova-batch"_s,
                  {u"download"_s, u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file(), u"--from"_s,
                   u"2020-01-01"_s, u"--to"_s, u"2030-12-31"_s});
    QVERIFY(process.waitForStarted());
    QString output;
    while (!output.contains(killAt) && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        output += QString::fromUtf8(process.readAllStandardOutput());
    }
    QVERIFY2(process.state() == QProcess::Running, qPrintable(output));
    QThread::msleep(200);
    QVERIFY2(process.state() == QProcess::Running, "the download ended before the kill");
    ::kill(pid_t(process.processId()), SIGKILL);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    QCOMPARE(realPunches(), before);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'N'"_s).toInt(), 1);
    // The server let the lock go with the dead process.
    WorkLock lock(m_fx->adb(), WorkKind::Punches, {u"test"_s, u"P"_s});
    QCOMPARE(lock.acquire(nullptr, 30), WorkLock::Outcome::Acquired);
}

void TestPunchDownload::fromAfterToIsRefused()
{
    const BatchRun run =
        runKovaBatch({u"download"_s, u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file(), u"--from"_s,
                      u"2025-03-10"_s, u"--to"_s, u"2025-03-01"_s},
                     240000);
    QCOMPARE(run.code, 2);
    QCOMPARE(run.err,
             u"kova-batch: --from (2025-03-10) est après --to (2025-03-01) : aucun jour à télécharger\n"_s);
    QVERIFY(run.out.isEmpty());
}

DownloadReport TestPunchDownload::download(const QDate& first, const QDate& last)
{
    JobProgress progress;
    return runPunchDownload(m_fx->adb(), {first, last, false, quick(), {}, 0}, progress);
}

void TestPunchDownload::downloadTakesWholeDaysOnceEach()
{
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {},
                        {entry(u"7"_s, at(3, 1, 0, 0)), entry(u"7"_s, at(3, 31, 23, 59, 59)),
                         entry(u"7"_s, at(2, 28, 23, 59, 59)), entry(u"7"_s, at(4, 1, 0, 0)),
                         entry(u"8"_s, at(3, 10, 8, 0)), entry(u"8"_s, at(3, 10, 8, 0)),
                         entry(u"9"_s, at(3, 10, 17, 0, 5)), entry(u"UNKNOWN-42"_s, at(3, 11, 8, 0))},
                        QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, u"127.0.0.2"_s, clock.port());
    QVERIFY(m_fx->addPunch(u"9"_s, at(3, 10, 17, 0, 5), u"R"_s));
    const auto listed = [this](const QString& where) {
        return m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"_s + where)
            .toInt();
    };

    const DownloadReport first = download(QDate(2025, 3, 1), QDate(2025, 3, 31));
    QVERIFY2(first.allDelivered(), qPrintable(first.summaryLines().join(u'\n')));
    // The range's days, and 01/04 00:00 kept for the night of 31/03 only.
    QCOMPARE(first.added(), 5);
    // The second record of 8 and the punch typed by hand at the same second.
    QCOMPARE(first.clocks[0].duplicates, 2);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = ''"_s).toInt(), 4);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'S'"_s).toInt(), 1);
    QCOMPARE(listed(u" AND MATRICULE = 'UNKNOWN-42'"_s), 1);
    QCOMPARE(listed(u" AND MATRICULE = '9'"_s), 1); // the hand-typed one

    const DownloadReport again = download(QDate(2025, 3, 1), QDate(2025, 3, 31));
    QVERIFY(again.allDelivered());
    QCOMPARE(again.added(), 0);
    QCOMPARE(again.clocks[0].duplicates, 7);
    const DownloadReport reversed = download(QDate(2025, 4, 1), QDate(2025, 3, 1));
    QVERIFY(reversed.allDelivered());
    QCOMPARE(reversed.added(), 0);
    QCOMPARE(listed({}), 6);
}

void TestPunchDownload::clocksItCannotUseAreNamedAndLeftOut_data()
{
    QTest::addColumn<QString>("protocole");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QVariant>("port"); // -1: the clock's own port
    QTest::addColumn<bool>("tried");
    QTest::addColumn<QString>("reason");
    const QVariant own(-1);
    QTest::newRow("not ZK") << u"Suprema"_s << u"127.0.0.4"_s << own << false
                            << u"protocole Suprema non ZK"_s;
    QTest::newRow("no family") << u""_s << u"127.0.0.4"_s << own << false << u"PROTOCOLE vide"_s;
    QTest::newRow("no address") << u"ZkTeco"_s << QString() << own << false
                                << u"ligne du registre incomplète (IP vide)"_s;
    QTest::newRow("no port") << u"ZkTeco"_s << u"127.0.0.4"_s << QVariant(QMetaType(QMetaType::Int)) << false
                             << u"ligne du registre incomplète (PORT vide)"_s;
    QTest::newRow("nobody listening")
        << u"ZkTeco"_s << u"127.0.0.4"_s << QVariant(1) << true << u"connexion refusée"_s;
    QTest::newRow("lower case with spaces") << u"  zkteco "_s << u"127.0.0.4"_s << own << true << QString();
}

void TestPunchDownload::clocksItCannotUseAreNamedAndLeftOut()
{
    QFETCH(QString, protocole);
    QFETCH(QString, ip);
    QFETCH(QVariant, port);
    QFETCH(bool, tried);
    QFETCH(QString, reason);
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, {entry(u"7"_s, at(3, 2, 8, 0))}, QHostAddress(u"127.0.0.4"_s)));
    QVERIFY(m_fx->exec(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES (?, ?, ?, ?)"_s,
                       {u"01"_s, ip.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(ip),
                        port == QVariant(-1) ? QVariant(clock.port()) : port, protocole}));

    const DownloadReport report = download(QDate(2025, 3, 1), QDate(2025, 3, 31));
    QCOMPARE(report.clocks.size(), 1);
    const ClockOutcome& outcome = report.clocks[0];
    QCOMPARE(outcome.tried, tried);
    QCOMPARE(outcome.delivered, reason.isEmpty());
    QCOMPARE(outcome.reason, reason);
    QCOMPARE(report.added(), reason.isEmpty() ? 1 : 0);
    QCOMPARE(realPunches().size(), reason.isEmpty() ? 1 : 0);
    // The fill and the computation run whatever the clocks did.
    QVERIFY(report.filled && report.computed);
}

void TestPunchDownload::brokenTransferBringsTheRestNextTime()
{
    QList<LogEntry> log;
    for (int i = 0; i < 3000; ++i)
        log << entry(u"5"_s, at(3, 1, 6, 0).addSecs(i * 60));
    ZkSimulatorThread whole;
    QVERIFY(whole.start({}, {}, log.mid(0, 10), QHostAddress(u"127.0.0.5"_s)));
    SimulatorConfig dropping;
    dropping.dropAfterRecords = 1500;
    ZkSimulatorThread broken;
    QVERIFY(broken.start(dropping, {}, log, QHostAddress(u"127.0.0.6"_s)));
    SimulatorConfig stalling;
    stalling.stallAfterRecords = 1500;
    ZkSimulatorThread stalled;
    QVERIFY(stalled.start(stalling, {}, log, QHostAddress(u"127.0.0.7"_s)));
    addClock(u"01"_s, u"127.0.0.5"_s, whole.port());
    addClock(u"02"_s, u"127.0.0.6"_s, broken.port());
    addClock(u"03"_s, u"127.0.0.7"_s, stalled.port());

    const DownloadReport first = download(QDate(2025, 3, 1), QDate(2025, 3, 31));
    QVERIFY(first.stored);
    QCOMPARE(first.clocks[0].added, 10);
    for (const ClockOutcome& failed : {first.clocks[1], first.clocks[2]}) {
        QVERIFY(failed.tried && !failed.delivered);
        QCOMPARE(failed.added, 0);
        QVERIFY2(failed.issues.join(u' ').contains(u"127.0.0."_s), qPrintable(failed.issues.join(u' ')));
    }
    QCOMPARE(realPunches().size(), 10);
    // The clock works again: the rest arrives, nothing twice.
    broken.call([](ZkSimulator& s) { s.setConfig({}); });
    const DownloadReport retry = download(QDate(2025, 3, 1), QDate(2025, 3, 31));
    QVERIFY(retry.clocks[1].delivered);
    QCOMPARE(retry.clocks[1].added, 2990);
    QCOMPARE(retry.clocks[1].duplicates, 10);
    QCOMPARE(realPunches().size(), 3000);
}

void TestPunchDownload::impossibleDateIsReportedAndSkipped()
{
    LogEntry bad = entry(u"5"_s, at(2, 27, 8, 0));
    bad.time.day = 30;
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, {entry(u"5"_s, at(2, 27, 8, 0)), bad, entry(u"5"_s, at(2, 28, 8, 0))},
                        QHostAddress(u"127.0.0.2"_s)));
    addClock(u"01"_s, u"127.0.0.2"_s, clock.port());
    const DownloadReport report = download(QDate(2025, 2, 1), QDate(2025, 3, 31));
    const ClockOutcome& outcome = report.clocks.value(0);
    QVERIFY(outcome.delivered);
    QCOMPARE(outcome.added, 2);
    QCOMPARE(outcome.rejected, 1);
    QCOMPARE(outcome.issues.size(), 1);
    QVERIFY2(outcome.issues.first().contains(u"2025-02-30"_s), qPrintable(outcome.issues.first()));
}

void TestPunchDownload::keyComparesAsTheTableDoes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<bool>("sqlServer");
    QTest::addColumn<bool>("same");
    QTest::newRow("trailing blanks, Firebird") << u"7"_s << u"7  "_s << false << true;
    QTest::newRow("trailing blanks, SQL Server") << u"7"_s << u"7  "_s << true << true;
    QTest::newRow("leading blank, Firebird") << u"7"_s << u" 7"_s << false << false;
    QTest::newRow("case, Firebird") << u"ab"_s << u"AB"_s << false << false;
    QTest::newRow("case, SQL Server") << u"ab"_s << u"AB"_s << true << true;
    QTest::newRow("accent, SQL Server") << u"e"_s << u"é"_s << true << false;
}

// One key for "already stored?", as the table's own key compares; on Firebird the
// server itself answers too.
void TestPunchDownload::keyComparesAsTheTableDoes()
{
    QFETCH(QString, stored);
    QFETCH(QString, incoming);
    QFETCH(bool, sqlServer);
    QFETCH(bool, same);
    const Dialect dialect = sqlServer ? Dialect::SqlServer : Dialect::Firebird;
    const QDateTime moment = at(3, 3, 8, 0);
    QCOMPARE(punchKey({stored, moment}, dialect) == punchKey({incoming, moment}, dialect), same);
    QVERIFY(punchKey({stored, moment}, dialect) != punchKey({stored, moment.addSecs(1)}, dialect));
    if (sqlServer)
        return;
    QVERIFY(m_fx->addPunch(stored, moment, u"R"_s));
    PunchKeys keys(dialect);
    DbError error;
    QVERIFY2(keys.loadStored(m_fx->adb(), PunchSpan::days(moment.date(), moment.date()), &error),
             qPrintable(error.text));
    QCOMPARE(keys.take({incoming, moment}, 0),
             same ? std::optional<qsizetype>(PunchKeys::Stored) : std::nullopt);
    QCOMPARE(m_fx->addPunch(incoming, moment, u"R"_s), !same);
}

void TestPunchDownload::sqlServerTextsPassTheSyntaxCheck()
{
    QList<std::pair<QString, QString>> texts = WorkLock::sqlServerTexts();
    for (const NamedSql& sql : PunchBatch::sqlTexts() + punchDownloadSqlTexts())
        texts.append({sql.name, sql.sqlServer});
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestPunchDownload)
#include "tst_punch_download.moc"
