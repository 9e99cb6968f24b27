#include "attendance/PunchBatch.h"
#include "data/JobProgress.h"
#include "data/WorkLock.h"
#include "tests/support/AttendanceFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// The database-wide work lock, between connections of this process and between two
// kova-batch processes on one database.
class TestWorkLock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void anotherConnectionIsRefusedWithTheHolderNamed_data();
    void anotherConnectionIsRefusedWithTheHolderNamed();
    void theHoldingConnectionTakesItAgain();
    void aWaiterShowsTheHolderThenTakesItWhenReleased();
    void aWaiterMayCancel();
    void computationRefusedWhileHeldElsewhere();
    void olderDatabaseGetsTheTableWhenItConnects();
    void twoBatchComputationsTogether_data();
    void twoBatchComputationsTogether();

private:
    DbRef other(const QString& name);
    std::unique_ptr<AttendanceFixture> m_fx;
    QStringList m_connections;
};

namespace {

QString kovaBatch()
{
    return qEnvironmentVariable("KOVA_BUILD_DIR") + u"/cli/kova-batch"_s;
}

// Rows of the computed tables, sorted, to compare two computations.
QStringList computedRows(AttendanceFixture& fx)
{
    QStringList rows;
    QSqlQuery q(fx.db());
    if (!q.exec(u"SELECT MATRICULE, NOM_TIMING, JOUR, DEBUT, FIN, RETARD FROM POINTAGE_P"_s))
        return {u"error"_s};
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 6; ++i)
            cells << q.value(i).toString();
        rows << cells.join(u'|');
    }
    if (!q.exec(u"SELECT MATRICULE, MOIS, NOM_TIMING, "_s + dayColumnList(u"J_"_s) + u" FROM RESULT"_s))
        return {u"error"_s};
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 34; ++i)
            cells << q.value(i).toString();
        rows << cells.join(u'|');
    }
    rows.sort();
    return rows;
}

bool lockVisible(AttendanceFixture& fx, const QString& name)
{
    return fx.scalar(u"SELECT COUNT(*) FROM MON$CONTEXT_VARIABLES WHERE MON$VARIABLE_NAME = ?"_s, {name})
               .toInt() > 0;
}

} // namespace

void TestWorkLock::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
}

void TestWorkLock::cleanup()
{
    m_fx.reset();
    for (const QString& name : std::as_const(m_connections))
        QSqlDatabase::removeDatabase(name);
    m_connections.clear();
}

DbRef TestWorkLock::other(const QString& name)
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(m_fx->db(), name);
    m_connections << name;
    if (!db.open())
        qWarning() << db.lastError().text();
    return {db, Dialect::Firebird};
}

void TestWorkLock::anotherConnectionIsRefusedWithTheHolderNamed_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("work");
    QTest::newRow("punches") << int(WorkKind::Punches) << u"Le chargement des pointages"_s;
    QTest::newRow("computation") << int(WorkKind::Computation) << u"Le calcul des présences"_s;
}

void TestWorkLock::anotherConnectionIsRefusedWithTheHolderNamed()
{
    QFETCH(int, kind);
    QFETCH(QString, work);
    const DbRef second = other(u"second"_s);
    {
        WorkLock held(m_fx->adb(), WorkKind(kind), {u"Amélie"_s, u"POSTE-PAIE"_s});
        QCOMPARE(held.acquire(nullptr, 0), WorkLock::Outcome::Acquired);
        // The other kind stays free.
        WorkLock otherKind(second, kind == 0 ? WorkKind::Computation : WorkKind::Punches, {u"B"_s, u"P2"_s});
        QCOMPARE(otherKind.acquire(nullptr, 0), WorkLock::Outcome::Acquired);
        otherKind.release();

        WorkLock refused(second, WorkKind(kind), {u"Bruno"_s, u"POSTE-2"_s});
        QCOMPARE(refused.acquire(nullptr, 0), WorkLock::Outcome::Busy);
        const QString message = refused.message();
        QVERIFY2(message.startsWith(work +
                                    u" est en cours sur le poste « POSTE-PAIE », lancé par « Amélie » le "_s),
                 qPrintable(message));
        QVERIFY2(message.contains(QDate::currentDate().toString(u"dd/MM/yyyy"_s)), qPrintable(message));
        QVERIFY(!refused.isHeld());
    }
    // Released with its holder.
    WorkLock after(second, WorkKind(kind), {u"Bruno"_s, u"POSTE-2"_s});
    QCOMPARE(after.acquire(nullptr, 0), WorkLock::Outcome::Acquired);
}

void TestWorkLock::theHoldingConnectionTakesItAgain()
{
    const DbRef second = other(u"second"_s);
    WorkLock outer(m_fx->adb(), WorkKind::Punches, {u"A"_s, u"P1"_s});
    QCOMPARE(outer.acquire(nullptr, 0), WorkLock::Outcome::Acquired);
    {
        WorkLock inner(m_fx->adb(), WorkKind::Punches, {u"A"_s, u"P1"_s});
        QCOMPARE(inner.acquire(nullptr, 0), WorkLock::Outcome::Acquired);
    }
    // The inner release leaves the outer lock standing.
    WorkLock refused(second, WorkKind::Punches, {u"B"_s, u"P2"_s});
    QCOMPARE(refused.acquire(nullptr, 0), WorkLock::Outcome::Busy);
    outer.release();
    QCOMPARE(refused.acquire(nullptr, 0), WorkLock::Outcome::Acquired);
}

void TestWorkLock::aWaiterShowsTheHolderThenTakesItWhenReleased()
{
    WorkLock held(m_fx->adb(), WorkKind::Computation, {u"Admin"_s, u"PC-COMPTA"_s});
    QCOMPARE(held.acquire(nullptr, 0), WorkLock::Outcome::Acquired);

    JobProgress progress;
    std::atomic<int> outcome{-1};
    const QString source = m_fx->db().connectionName();
    QThread* waiter = QThread::create([&] {
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(source, u"waiter"_s);
            db.open();
            WorkLock lock({db, Dialect::Firebird}, WorkKind::Computation, {u"Bruno"_s, u"PC-2"_s});
            outcome = int(lock.acquire(&progress, -1));
            lock.release();
            db.close();
        }
        QSqlDatabase::removeDatabase(u"waiter"_s);
    });
    waiter->start();
    QTRY_VERIFY_WITH_TIMEOUT(progress.snapshot().step.contains(u"« PC-COMPTA », lancé par « Admin »"_s),
                             20000);
    QVERIFY2(progress.snapshot().step.contains(u"En attente"_s), qPrintable(progress.snapshot().step));
    QCOMPARE(outcome.load(), -1);
    held.release();
    QVERIFY(waiter->wait(20000));
    delete waiter;
    QCOMPARE(outcome.load(), int(WorkLock::Outcome::Acquired));
}

void TestWorkLock::aWaiterMayCancel()
{
    const DbRef second = other(u"second"_s);
    WorkLock held(m_fx->adb(), WorkKind::Punches, {u"Admin"_s, u"PC-1"_s});
    QCOMPARE(held.acquire(nullptr, 0), WorkLock::Outcome::Acquired);
    JobProgress progress;
    progress.onStep = [&progress](const QString&) { progress.requestCancel(); };
    WorkLock waiting(second, WorkKind::Punches, {u"B"_s, u"PC-2"_s});
    QCOMPARE(waiting.acquire(&progress, -1), WorkLock::Outcome::Cancelled);
    QCOMPARE(waiting.message(), jobCancelledText());
}

void TestWorkLock::computationRefusedWhileHeldElsewhere()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s}));
    const DbRef second = other(u"second"_s);
    WorkLock held(second, WorkKind::Computation, {u"Admin"_s, u"PC-1"_s});
    QCOMPARE(held.acquire(nullptr, 0), WorkLock::Outcome::Acquired);

    AttendanceComputation computation(m_fx->adb());
    DbError error;
    QVERIFY(!computation.compute(nullptr, &error));
    QCOMPARE(computation.lastLockOutcome(), WorkLock::Outcome::Busy);
    QVERIFY2(error.text.startsWith(u"Le calcul des présences est en cours sur le poste « PC-1 »"_s),
             qPrintable(error.text));
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_P"_s).toInt(), 0);
    held.release();
    QVERIFY2(computation.compute(nullptr, &error), qPrintable(error.text));
    QCOMPARE(computation.lastLockOutcome(), WorkLock::Outcome::Acquired);
    QVERIFY(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_P"_s).toInt() > 0);
}

void TestWorkLock::olderDatabaseGetsTheTableWhenItConnects()
{
    QVERIFY(m_fx->exec(u"DROP TABLE VERROU"_s));
    RecordingPlatform platform;
    ScriptedPrompt prompt;
    TData1 data(m_fx->database().settings(), platform, prompt, ProgramFolder(m_fx->database().folder()));
    QVERIFY(data.connectFirebird(u"127.0.0.1"_s, m_fx->database().file(), nullptr));
    QSqlQuery q(data.C1());
    QVERIFY(q.exec(u"SELECT TRAVAIL FROM VERROU ORDER BY TRAVAIL"_s));
    QStringList kinds;
    while (q.next())
        kinds << q.value(0).toString();
    QCOMPARE(kinds, (QStringList{u"CALCUL"_s, u"POINTAGES"_s}));
    WorkLock lock(data.db(), WorkKind::Computation, {u"A"_s, u"P"_s});
    QCOMPARE(lock.acquire(nullptr, 0), WorkLock::Outcome::Acquired);
}

void TestWorkLock::twoBatchComputationsTogether_data()
{
    QTest::addColumn<QStringList>("wait");
    QTest::newRow("without --wait") << QStringList{};
    QTest::newRow("--wait 60") << QStringList{u"--wait"_s, u"60"_s};
}

void TestWorkLock::twoBatchComputationsTogether()
{
    QFETCH(QStringList, wait);
    // Enough punches for a computation that lasts a few seconds.
    QList<Punch> punches;
    for (int s = 0; s < 300; ++s) {
        const QString matricule = u"S%1"_s.arg(s, 3, 10, QLatin1Char('0'));
        QVERIFY(m_fx->addStaff(matricule, s % 2 ? u"JOUR"_s : u"Matin_Soire"_s));
        for (int d = 1; d <= 30; ++d) {
            punches.append({matricule, QDateTime(QDate(2025, 6, d), QTime(8, s % 20), Qt::UTC)});
            punches.append({matricule, QDateTime(QDate(2025, 6, d), QTime(17, s % 30), Qt::UTC)});
        }
    }
    {
        Transaction transaction(m_fx->db());
        QHash<qsizetype, QString> refused;
        DbError error;
        QVERIFY2(PunchBatch(m_fx->adb()).insert(punches, &refused, &error), qPrintable(error.text));
        QVERIFY(transaction.commit(&error));
    }
    QVERIFY(m_fx->compute());
    const QStringList reference = computedRows(*m_fx);
    QVERIFY(reference.size() > 9000);
    QVERIFY(m_fx->exec(u"DELETE FROM POINTAGE_P"_s) && m_fx->exec(u"DELETE FROM RESULT"_s));

    const QStringList arguments =
        QStringList{u"compute"_s, u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file()} + wait;
    QProcess first;
    QProcess second;
    first.start(kovaBatch(), arguments);
    QVERIFY(first.waitForStarted());
    // The second starts once the first holds the lock: "together", without a race.
    QElapsedTimer timer;
    timer.start();
    while (!lockVisible(*m_fx, u"KOVA_VERROU_CALCUL"_s) && first.state() == QProcess::Running &&
           timer.elapsed() < 60000)
        QThread::msleep(20);
    QVERIFY2(first.state() == QProcess::Running, "the first computation ended before the second started");
    second.start(kovaBatch(), arguments);
    QVERIFY(second.waitForStarted());
    QVERIFY(first.waitForFinished(240000));
    QVERIFY(second.waitForFinished(240000));
    const QString firstErr = QString::fromUtf8(first.readAllStandardError());
    const QString secondOut = QString::fromUtf8(second.readAllStandardOutput());
    const QString secondErr = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(first.exitCode() == 0, qPrintable(firstErr));
    const QString holder =
        u"Le calcul des présences est en cours sur le poste « %1 », lancé par « kova-batch » le "_s.arg(
            QSysInfo::machineHostName());
    if (wait.isEmpty()) {
        QVERIFY2(second.exitCode() == 4, qPrintable(secondOut + secondErr));
        QVERIFY2(secondErr.startsWith(u"kova-batch: "_s + holder), qPrintable(secondErr));
        QVERIFY(!secondOut.contains(u"Lignes journalières"_s));
    } else {
        QVERIFY2(second.exitCode() == 0, qPrintable(secondOut + secondErr));
        QVERIFY2(secondOut.contains(holder), qPrintable(secondOut));
        QVERIFY2(secondOut.contains(u"Lignes journalières : "_s), qPrintable(secondOut));
    }
    QVERIFY(!(firstErr + secondErr).contains(u"deadlock"_s));
    QCOMPARE(computedRows(*m_fx), reference);
}

QTEST_GUILESS_MAIN(TestWorkLock)
#include "tst_work_lock.moc"
