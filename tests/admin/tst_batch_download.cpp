#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// kova-batch download against simulated time clocks on loopback.
class TestBatchDownload : public QObject
{
    Q_OBJECT
private slots:
    void downloadsEveryDeviceThenComputes();
};

namespace {
zksim::LogEntry punch(const char* user, int day, int hour, int minute)
{
    zksim::LogEntry e;
    e.userId = QString::fromLatin1(user);
    e.time = {2025, 3, day, hour, minute, 0};
    return e;
}
} // namespace

void TestBatchDownload::downloadsEveryDeviceThenComputes()
{
    TestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    zksim::ZkSimulatorThread clock;
    QVERIFY(clock.start(
        {}, {}, {punch("7", 3, 8, 1), punch("7", 3, 17, 2), punch("7", 4, 8, 30), punch("7", 20, 8, 0)},
        QHostAddress(u"127.0.0.2"_s)));
    RecordingPlatform platform;
    ScriptedPrompt prompt;
    TData1 data(db.settings(), platform, prompt, ProgramFolder(db.folder()));
    QVERIFY(data.connectFirebird(u"127.0.0.1"_s, db.file(), nullptr));
    QSqlQuery q(data.C1());
    QVERIFY(q.exec(
        u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, TYPE_TIMING1, BLOQUE) VALUES ('7', 'A', 'B', 'JOUR', 0)"_s));
    QVERIFY(q.exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('01', '127.0.0.2', %1, 'ZkTeco')"_s
            .arg(clock.port())));
    QVERIFY(q.exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('02', '127.0.0.3', 1, 'ZkTeco')"_s));
    QVERIFY(
        q.exec(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('03', NULL, NULL, NULL)"_s));
    QVERIFY(q.exec(
        u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('7', '2025-03-05 08:00:00', 'R')"_s));
    data.closeConnection();

    auto run = [&](const QStringList& extra) {
        QProcess process;
        process.start(qEnvironmentVariable("KOVA_BUILD_DIR") + u"/cli/kova-batch"_s,
                      QStringList{u"download"_s, u"--database"_s, u"127.0.0.1:"_s + db.file(), u"--from"_s,
                                  u"2025-03-01"_s, u"--to"_s, u"2025-03-10"_s} +
                          extra);
        process.waitForFinished(180000);
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() +
                                                                    process.readAllStandardError()));
    };
    const auto [code, output] = run({u"--keep"_s});
    // Clock 02 does not answer and 03 cannot be read: exit 3, each named with its reason.
    QVERIFY2(code == 3, qPrintable(output));
    for (const QString& line :
         {u"Pointeuse 01 (127.0.0.2:%1) : lue, 4 enregistrement(s) reçu(s), 3 pointage(s) ajouté(s)"_s.arg(
              clock.port()),
          u"Pointeuse 02 (127.0.0.3:1) : non lue (connexion refusée)"_s,
          u"Pointeuse 03 : non lue (PROTOCOLE vide)"_s, u"Lignes journalières : "_s,
          u"Lignes mensuelles : "_s,
          u"kova-batch: pointeuse(s) non lue(s) : 02 (connexion refusée), 03 (PROTOCOLE vide)"_s})
        QVERIFY2(output.contains(line), qPrintable(output));
    QVERIFY(!output.contains(u"supprimé"_s));

    QVERIFY(data.connectFirebird(u"127.0.0.1"_s, db.file(), nullptr));
    auto count = [&](const QString& sql) {
        QSqlQuery c(data.C1());
        return c.exec(sql) && c.next() ? c.value(0).toInt() : -1;
    };
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 IN ('', 'R')"_s), 4);
    QVERIFY(count(u"SELECT COUNT(*) FROM POINTAGE_P"_s) > 0);
    QVERIFY(count(u"SELECT COUNT(*) FROM RESULT"_s) > 0);

    // Without --keep and with every registered clock answering, the hand-typed punch goes
    // with the rest and the device's come back: exit 0.
    QVERIFY(QSqlQuery(data.C1()).exec(u"DELETE FROM POINTEUS WHERE N_POINTEUS <> '01'"_s));
    data.closeConnection();
    const auto [code2, output2] = run({});
    QVERIFY2(code2 == 0, qPrintable(output2));
    QVERIFY2(output2.contains(u"Pointages précédents remplacés : "_s), qPrintable(output2));
    QVERIFY(data.connectFirebird(u"127.0.0.1"_s, db.file(), nullptr));
    QCOMPARE(count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 IN ('', 'R')"_s), 3);
}

QTEST_GUILESS_MAIN(TestBatchDownload)
#include "tst_batch_download.moc"
