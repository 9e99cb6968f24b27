// The address scan without windows, on the real database: the range checks, the
// numbering, addresses already registered, progress and cancel, and the real probe of
// a simulated clock on 127.0.0.164.

#include "data/TData1.h"
#include "devices/DeviceScan.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QSqlQuery>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

class TestDeviceScan : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refusesBadRanges_data();
    void refusesBadRanges();
    void numbersNewClocksAndSkipsRegisteredOnes_data();
    void numbersNewClocksAndSkipsRegisteredOnes();
    void reportsEachAddressAndStopsWhenCancelled();
    void probeFindsASimulatedClock();

private:
    void addDevice(const QString& number, const QString& ip);
    QStringList devices();

    std::unique_ptr<TestDatabase> m_db;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
};

void TestDeviceScan::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_prompt = ScriptedPrompt();
    m_data = std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
}

void TestDeviceScan::cleanup()
{
    m_data.reset();
    m_db.reset();
}

void TestDeviceScan::addDevice(const QString& number, const QString& ip)
{
    QSqlQuery q(m_data->C1());
    QVERIFY(q.prepare(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE) VALUES (?, ?, 4370, 'ZkTeco', 'ZkTeco')"_s));
    q.addBindValue(number);
    q.addBindValue(ip);
    QVERIFY(q.exec());
}

QStringList TestDeviceScan::devices()
{
    QSqlQuery q(m_data->C1());
    QStringList rows;
    if (!q.exec(u"SELECT N_POINTEUS, IP, PORT, PROTOCOLE, MODELE FROM POINTEUS ORDER BY N_POINTEUS"_s))
        return {u"query failed"_s};
    while (q.next())
        rows << u"%1 %2 %3 %4 %5"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                        q.value(3).toString(), q.value(4).toString());
    return rows;
}

void TestDeviceScan::refusesBadRanges_data()
{
    QTest::addColumn<QString>("registered"); // the last N_POINTEUS, or empty
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    QTest::newRow("three parts") << QString() << u"127.0.0"_s << u"127.0.0.9"_s << u"IP invalide"_s;
    QTest::newRow("other sub-network") << QString() << u"127.0.0.1"_s << u"127.0.1.9"_s
                                       << u"La plage doit être sur le même sous-réseau (ex: 192.168.1.x)"_s;
    QTest::newRow("end before start")
        << QString() << u"127.0.0.10"_s << u"127.0.0.9"_s << u"Valeur d'IP incorrecte"_s;
    QTest::newRow("start 0") << QString() << u"127.0.0.0"_s << u"127.0.0.9"_s << u"Valeur d'IP incorrecte"_s;
    QTest::newRow("end 255") << QString() << u"127.0.0.1"_s << u"127.0.0.255"_s
                             << u"Valeur d'IP incorrecte"_s;
    QTest::newRow("letters") << QString() << u"127.0.0.a"_s << u"127.0.0.9"_s << u"Valeur d'IP incorrecte"_s;
    QTest::newRow("last number not a number")
        << u"AB"_s << u"127.0.0.1"_s << u"127.0.0.9"_s << u"'AB' n'est pas un numéro de pointeuse valide."_s;
}

void TestDeviceScan::refusesBadRanges()
{
    QFETCH(QString, registered);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    if (!registered.isEmpty())
        addDevice(registered, u"127.0.0.99"_s);
    DeviceScan scan(m_data->db());
    QStringList probed;
    scan.probe = [&](const QString& address) {
        probed << address;
        return ProbeResult{true, ProbeMethod::Icmp, {}};
    };
    const ScanResult result = scan.ScanAddressRange(from, to);
    QCOMPARE(result.error, message);
    QCOMPARE(result.summary(), QStringList{message});
    QVERIFY(probed.isEmpty());
    QCOMPARE(result.added, 0);
    QCOMPARE(devices().size(), registered.isEmpty() ? 0 : 1);
}

void TestDeviceScan::numbersNewClocksAndSkipsRegisteredOnes_data()
{
    QTest::addColumn<QStringList>("registered"); // "number address"
    QTest::addColumn<QStringList>("probed");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("empty register") << QStringList{}
                                    << QStringList{u"127.0.0.20"_s, u"127.0.0.21"_s, u"127.0.0.22"_s,
                                                   u"127.0.0.23"_s}
                                    << QStringList{u"127.0.0.20 : pas de réponse"_s,
                                                   u"127.0.0.21 : pointeuse ajoutée sous le numéro 01"_s,
                                                   u"127.0.0.22 : pas de réponse"_s,
                                                   u"127.0.0.23 : pointeuse ajoutée sous le numéro 02"_s}
                                    << QStringList{u"01 127.0.0.21 4370 ZkTeco ZkTeco"_s,
                                                   u"02 127.0.0.23 4370 ZkTeco ZkTeco"_s};
    QStringList nine;
    for (int n = 1; n <= 9; ++n)
        nine << u"%1 127.0.0.%2"_s.arg(n, 2, 10, QLatin1Char('0')).arg(100 + n);
    QTest::newRow("after 09 comes 10")
        << nine << QStringList{u"127.0.0.20"_s, u"127.0.0.21"_s, u"127.0.0.22"_s, u"127.0.0.23"_s}
        << QStringList{u"127.0.0.20 : pas de réponse"_s,
                       u"127.0.0.21 : pointeuse ajoutée sous le numéro 10"_s,
                       u"127.0.0.22 : pas de réponse"_s,
                       u"127.0.0.23 : pointeuse ajoutée sous le numéro 11"_s}
        << QStringList{u"10 127.0.0.21 4370 ZkTeco ZkTeco"_s, u"11 127.0.0.23 4370 ZkTeco ZkTeco"_s};
    QTest::newRow("registered address skipped, never twice")
        << QStringList{u"05 127.0.0.21"_s, u"07 127.0.0.22"_s}
        << QStringList{u"127.0.0.20"_s, u"127.0.0.23"_s}
        << QStringList{u"127.0.0.20 : pas de réponse"_s, u"127.0.0.21 : déjà enregistrée (n° 05), ignorée"_s,
                       u"127.0.0.22 : déjà enregistrée (n° 07), ignorée"_s,
                       u"127.0.0.23 : pointeuse ajoutée sous le numéro 08"_s}
        << QStringList{u"08 127.0.0.23 4370 ZkTeco ZkTeco"_s};
}

void TestDeviceScan::numbersNewClocksAndSkipsRegisteredOnes()
{
    QFETCH(QStringList, registered);
    QFETCH(QStringList, probed);
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, added);
    for (const QString& row : std::as_const(registered))
        addDevice(row.section(u' ', 0, 0), row.section(u' ', 1, 1));
    const QStringList before = devices();
    DeviceScan scan(m_data->db());
    QStringList asked;
    scan.probe = [&](const QString& address) {
        asked << address;
        const bool found = address == u"127.0.0.21" || address == u"127.0.0.23";
        return ProbeResult{found, ProbeMethod::Tcp, {}};
    };
    const ScanResult result = scan.ScanAddressRange(u" 127.0.0.20 "_s, u"127.0.0.23"_s);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(asked, probed);
    QStringList texts;
    for (const ScanOutcome& outcome : result.addresses)
        texts << outcome.text();
    QCOMPARE(texts, outcomes);
    QCOMPARE(result.added, int(added.size()));
    QCOMPARE(result.method, std::optional<ProbeMethod>(ProbeMethod::Tcp));
    QCOMPARE(result.lastProbed, u"127.0.0.23"_s);
    QStringList expected = before + added;
    expected.sort();
    QCOMPARE(devices(), expected);
    QCOMPARE(result.summary().constFirst(), u"Sonde : %1."_s.arg(probeMethodText(ProbeMethod::Tcp)));

    // A second scan of the same range registers nothing new.
    const ScanResult again = scan.ScanAddressRange(u"127.0.0.20"_s, u"127.0.0.23"_s);
    QCOMPARE(again.added, 0);
    QCOMPARE(again.count(ScanOutcome::Kind::AlreadyRegistered), 4 - again.count(ScanOutcome::Kind::NoAnswer));
    QCOMPARE(devices(), expected);
}

void TestDeviceScan::reportsEachAddressAndStopsWhenCancelled()
{
    DeviceScan scan(m_data->db());
    JobProgress progress;
    QStringList steps;
    progress.onStep = [&](const QString& step) { steps << step; };
    QList<qint64> counts;
    scan.probe = [&](const QString& address) {
        const JobProgress::Snapshot now = progress.snapshot();
        counts << now.done << now.total;
        if (address == u"127.0.0.32")
            progress.requestCancel(); // the user cancels while this address is probed
        return ProbeResult{address == u"127.0.0.32", ProbeMethod::Icmp, {}};
    };
    const ScanResult result = scan.ScanAddressRange(u"127.0.0.30"_s, u"127.0.0.39"_s, &progress);
    QCOMPARE(steps, (QStringList{u"Recherche de pointeuses : 127.0.0.30"_s,
                                 u"Recherche de pointeuses : 127.0.0.31"_s,
                                 u"Recherche de pointeuses : 127.0.0.32"_s}));
    QCOMPARE(counts, (QList<qint64>{0, 10, 1, 10, 2, 10}));
    QVERIFY(result.cancelled);
    QCOMPARE(result.addresses.size(), 3);
    QCOMPARE(result.added, 1); // the address being probed is finished first
    QCOMPARE(devices(), QStringList{u"01 127.0.0.32 4370 ZkTeco ZkTeco"_s});
    QVERIFY(result.summary().contains(u"Recherche interrompue par l'utilisateur après 127.0.0.32."_s));
}

void TestDeviceScan::probeFindsASimulatedClock()
{
    ZkSimulatorThread clock;
    QString error;
    QVERIFY2(clock.start({}, {}, {}, QHostAddress(u"127.0.0.164"_s), 4370, &error), qPrintable(error));
    TimeClockOptions quick;
    quick.timeoutMs = 800;
    const ProbeResult found = ProbeAddress(u"127.0.0.164"_s, 4370, 200, quick);
    QVERIFY2(found.found, qPrintable(found.detail));
    const ProbeResult nobody = ProbeAddress(u"127.0.0.165"_s, 4370, 200, quick);
    QVERIFY(!nobody.found);
    QCOMPARE(nobody.method, found.method);
    // The TCP probe alone, as an ordinary user gets it.
    QVERIFY(connectProbe(u"127.0.0.164"_s, 4370, 200));
    QVERIFY(!connectProbe(u"127.0.0.165"_s, 4370, 200));
}

QTEST_GUILESS_MAIN(TestDeviceScan)
#include "tst_device_scan.moc"
