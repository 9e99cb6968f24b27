// kova-batch clocks and kova-batch scan against simulated clocks on 127.0.0.17x and a
// fresh database; the scan also as an ordinary user, who may not send ICMP.

#include "data/Settings.h"
#include "data/TData1.h"
#include "devices/DeviceScan.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

namespace {

constexpr uid_t kNobody = 65534;

struct Run
{
    int code = -1;
    QString output; // standard output, then standard error
};

// A port on `address` where nobody listens.
quint16 closedPort(const QString& address)
{
    QTcpServer server;
    if (!server.listen(QHostAddress(address)))
        return 1;
    return server.serverPort();
}

} // namespace

class TestDeviceBatch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clocksListsEveryClockAndSetsTheirTime();
    void scanFindsAClockAndRegistersItOnce_data();
    void scanFindsAClockAndRegistersItOnce();

private:
    Run batch(const QStringList& arguments, bool asNobody = false);
    // A copy of this machine's settings with `extra` lines at the end, in a folder
    // that the ordinary user can read when `forNobody`.
    QString settingsCopy(const QByteArray& extra, bool forNobody);
    void sql(const QString& text);
    QStringList devices();

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_settingsDir;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
};

void TestDeviceBatch::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_settingsDir = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
}

void TestDeviceBatch::cleanup()
{
    m_data.reset();
    m_settingsDir.reset();
    m_db.reset();
}

QString TestDeviceBatch::settingsCopy(const QByteArray& extra, bool forNobody)
{
    QFile source(Settings::defaultPath());
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QString path = m_settingsDir->filePath(u"kova.conf"_s);
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(source.readAll() + '\n' + extra) < 0)
        return {};
    copy.close();
    ::chmod(QFile::encodeName(path).constData(), 0600);
    if (forNobody) {
        ::chmod(QFile::encodeName(m_settingsDir->path()).constData(), 0711);
        if (::chown(QFile::encodeName(path).constData(), kNobody, kNobody) != 0)
            return {};
    }
    return path;
}

Run TestDeviceBatch::batch(const QStringList& arguments, bool asNobody)
{
    const QString program = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/cli/kova-batch"_s;
    QProcess process;
    if (asNobody) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, QDir::tempPath());
        process.setProcessEnvironment(environment);
        process.start(u"setpriv"_s,
                      QStringList{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, program} +
                          arguments);
    } else {
        process.start(program, arguments);
    }
    if (!process.waitForFinished(180000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

void TestDeviceBatch::sql(const QString& text)
{
    QSqlQuery q(m_data->C1());
    QVERIFY2(q.exec(text), qPrintable(text));
}

QStringList TestDeviceBatch::devices()
{
    QSqlQuery q(m_data->C1());
    QStringList rows;
    if (!q.exec(u"SELECT N_POINTEUS, IP, PORT FROM POINTEUS ORDER BY N_POINTEUS"_s))
        return {u"query failed"_s};
    while (q.next())
        rows << u"%1 %2 %3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return rows;
}

void TestDeviceBatch::clocksListsEveryClockAndSetsTheirTime()
{
    // A keyed clock an hour ahead, holding 2 users and 5 punches; its key is in the settings.
    SimulatorConfig keyed;
    keyed.commKey = 2468;
    keyed.clockOffsetSecs = 3600;
    QList<zk::UserRecord> users(2);
    users[0].uid = 1;
    users[0].userId = u"7"_s;
    users[1].uid = 2;
    users[1].userId = u"8"_s;
    ZkSimulatorThread clock;
    QVERIFY(clock.start(keyed, users,
                        generateLog(5, users, QDateTime(QDate(2025, 3, 3), QTime(8, 0), Qt::UTC)),
                        QHostAddress(u"127.0.0.174"_s)));
    const quint16 dead = closedPort(u"127.0.0.175"_s);
    sql(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('01', '127.0.0.174', %1, 'ZkTeco')"_s
            .arg(clock.port()));
    sql(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('02', '127.0.0.175', %1, 'ZkTeco')"_s
            .arg(dead));
    sql(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('03', '127.0.0.176', 4370, 'Suprema')"_s);
    const QString settings = settingsCopy("[devices]\ncomm_key = 2468\n", false);
    QVERIFY(!settings.isEmpty());
    const QStringList base{u"clocks"_s, u"--database"_s, u"127.0.0.1:"_s + m_db->file(), u"--settings"_s,
                           settings};

    const Run listed = batch(base);
    QVERIFY2(listed.code == 3, qPrintable(listed.output));
    const QRegularExpression answered(
        u"Pointeuse 01 \\(127\\.0\\.0\\.174:%1\\) : répond, heure \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d, "
        "écart \\+(59 min 59 s|1 h 00 min), utilisateurs 2, pointages 5\\n"_s.arg(clock.port()));
    QVERIFY2(answered.match(listed.output).hasMatch(), qPrintable(listed.output));
    for (
        const QString& line :
        {u"Pointeuse 02 (127.0.0.175:%1) : ne répond pas, Pointeuse 127.0.0.175:%1 (connexion) : connexion refusée"_s
             .arg(dead),
         u"Pointeuse 03 (127.0.0.176:4370) : ignorée (protocole Suprema non ZK)"_s,
         u"Pointeuses qui répondent : 1 sur 3"_s, u"kova-batch: pointeuse(s) en échec : 02"_s})
        QVERIFY2(listed.output.contains(line), qPrintable(listed.output));
    QVERIFY2(!listed.output.contains(u"2468"_s), "the key in the output");

    // --set-time sets the clock that answered; the silent one still makes it exit 3.
    const Run set = batch(base + QStringList{u"--set-time"_s});
    QVERIFY2(set.code == 3, qPrintable(set.output));
    QVERIFY2(set.output.contains(u"Pointeuse 01 : mise à l'heure de ce poste ("_s), qPrintable(set.output));
    const QDateTime onClock = clock.call([](ZkSimulator& s) { return s.clockTime(); });
    const QDateTime here = QDateTime::currentDateTime();
    QVERIFY(qAbs(onClock.secsTo(QDateTime(here.date(), here.time(), Qt::UTC))) <= 2);

    // Every clock answers: exit 0, and the clock is on time.
    sql(u"DELETE FROM POINTEUS WHERE N_POINTEUS = '02'"_s);
    const Run clean = batch(base);
    QVERIFY2(clean.code == 0, qPrintable(clean.output));
    QVERIFY2(QRegularExpression(u"écart (à l'heure|[+-][12] s)"_s).match(clean.output).hasMatch(),
             qPrintable(clean.output));
}

void TestDeviceBatch::scanFindsAClockAndRegistersItOnce_data()
{
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("probe");
    QTest::newRow("administrator: ICMP") << false << u"Sonde : ping ICMP"_s;
    QTest::newRow("ordinary user: TCP") << true << u"Sonde : connexion TCP"_s;
}

void TestDeviceBatch::scanFindsAClockAndRegistersItOnce()
{
    QFETCH(bool, asNobody);
    QFETCH(QString, probe);
    if (asNobody && QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
        QSKIP("setpriv is not installed");
    if (asNobody && ::geteuid() != 0)
        QSKIP("changing to another user needs root");
    // A sandbox may deny ICMP even to root: the scan then uses the TCP probe there too.
    if (!asNobody && pingAddress(u"127.0.0.1"_s, 200) == PingResult::NotPermitted)
        probe = u"Sonde : connexion TCP"_s;
    ZkSimulatorThread clock;
    QString error;
    QVERIFY2(clock.start({}, {}, {}, QHostAddress(u"127.0.0.172"_s), 4370, &error), qPrintable(error));
    sql(u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('04', '127.0.0.99', 4370, 'ZkTeco')"_s);
    const QString settings = settingsCopy({}, asNobody);
    QVERIFY(!settings.isEmpty());
    const QStringList arguments{u"scan"_s,        u"--database"_s, u"127.0.0.1:"_s + m_db->file(),
                                u"--settings"_s,  settings,        u"--from"_s,
                                u"127.0.0.171"_s, u"--to"_s,       u"127.0.0.173"_s};

    const Run first = batch(arguments, asNobody);
    QVERIFY2(first.code == 0, qPrintable(first.output));
    for (const QString& line :
         {probe, u"127.0.0.171 : pas de réponse"_s, u"127.0.0.172 : pointeuse ajoutée sous le numéro 05"_s,
          u"1 pointeuse(s) ajoutée(s), 0 déjà enregistrée(s), 2 adresse(s) sans pointeuse."_s})
        QVERIFY2(first.output.contains(line), qPrintable(first.output));
    QCOMPARE(devices(), (QStringList{u"04 127.0.0.99 4370"_s, u"05 127.0.0.172 4370"_s}));

    const Run second = batch(arguments, asNobody);
    QVERIFY2(second.code == 0, qPrintable(second.output));
    QVERIFY2(second.output.contains(u"127.0.0.172 : déjà enregistrée (n° 05), ignorée"_s),
             qPrintable(second.output));
    QVERIFY2(second.output.contains(u"0 pointeuse(s) ajoutée(s), 1 déjà enregistrée(s)"_s),
             qPrintable(second.output));
    QCOMPARE(devices(), (QStringList{u"04 127.0.0.99 4370"_s, u"05 127.0.0.172 4370"_s}));

    // A range that makes no sense is refused with its message.
    const Run refused =
        batch(QStringList(arguments).replaceInStrings(u"127.0.0.173"_s, u"127.0.1.9"_s), asNobody);
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.output.contains(u"La plage doit être sur le même sous-réseau"_s),
             qPrintable(refused.output));
}

QTEST_GUILESS_MAIN(TestDeviceBatch)
#include "tst_device_batch.moc"
