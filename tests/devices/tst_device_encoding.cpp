// The clocks' code page and key from the settings ([devices] encoding and comm_key),
// and names in Windows-1256 read from and written to a simulated clock on 127.0.0.163.

#include "data/Settings.h"
#include "devices/DeviceSettings.h"
#include "devices/TimeClockDevice.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace kova;
using namespace kova::zksim;

namespace {

const QHostAddress kAddress(u"127.0.0.163"_s);

Settings deviceSettings(const QString& commKey, const QString& encoding)
{
    Settings settings;
    settings.filePath = u"/etc/kova/kova.conf"_s;
    settings.deviceCommKey = commKey;
    settings.deviceEncoding = encoding;
    return settings;
}

zk::UserRecord user(quint16 uid, const QString& id, const QString& name)
{
    zk::UserRecord u;
    u.uid = uid;
    u.userId = id;
    u.name = name;
    u.group = 1;
    return u;
}

QMap<QString, QString> namesOn(TimeClockDevice& device)
{
    QMap<QString, QString> names;
    TimeClockDevice::User u;
    while (device.nextUser(&u))
        names.insert(u.userId, u.name);
    return names;
}

} // namespace

class TestDeviceEncoding : public QObject
{
    Q_OBJECT

private slots:
    void optionsFromSettings_data();
    void optionsFromSettings();
    void refusesUnusableSettings_data();
    void refusesUnusableSettings();
    void readsAndWritesWindows1256Names();
};

void TestDeviceEncoding::optionsFromSettings_data()
{
    QTest::addColumn<QString>("commKey");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<qint64>("key");             // -1: none
    QTest::addColumn<QByteArray>("encodedAlef"); // how the clock stores "ا"
    QTest::newRow("nothing set") << QString() << QString() << qint64(-1) << QByteArray("\xd8\xa7");
    QTest::newRow("key and UTF-8") << u" 4242 "_s << u"UTF-8"_s << qint64(4242) << QByteArray("\xd8\xa7");
    QTest::newRow("Windows-1256") << QString() << u"windows-1256"_s << qint64(-1) << QByteArray("\xc7");
    QTest::newRow("Windows-1256, other spelling")
        << QString() << u"cp1256"_s << qint64(-1) << QByteArray("\xc7");
}

void TestDeviceEncoding::optionsFromSettings()
{
    QFETCH(QString, commKey);
    QFETCH(QString, encoding);
    QFETCH(qint64, key);
    QFETCH(QByteArray, encodedAlef);
    QString error;
    const std::optional<TimeClockOptions> options =
        timeClockOptions(deviceSettings(commKey, encoding), &error);
    QVERIFY2(options, qPrintable(error));
    QCOMPARE(options->commKey, key < 0 ? std::optional<quint32>() : std::optional<quint32>(quint32(key)));
    QCOMPARE(options->encoding.encode(u"ا"), encodedAlef);
    QCOMPARE(options->encoding.decode(encodedAlef), u"ا"_s);
}

void TestDeviceEncoding::refusesUnusableSettings_data()
{
    QTest::addColumn<QString>("commKey");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("named");
    QTest::newRow("key with letters") << u"12ab"_s << QString() << u"devices.comm_key"_s;
    QTest::newRow("negative key") << u"-7"_s << QString() << u"devices.comm_key"_s;
    QTest::newRow("unknown code page") << QString() << u"klingon-8"_s << u"devices.encoding"_s;
}

void TestDeviceEncoding::refusesUnusableSettings()
{
    QFETCH(QString, commKey);
    QFETCH(QString, encoding);
    QFETCH(QString, named);
    QString error;
    QVERIFY(!timeClockOptions(deviceSettings(commKey, encoding), &error));
    QVERIFY2(error.contains(named) && error.contains(u"/etc/kova/kova.conf"_s), qPrintable(error));
    if (!commKey.isEmpty())
        QVERIFY2(!error.contains(commKey), "the key itself in the message");
}

void TestDeviceEncoding::readsAndWritesWindows1256Names()
{
    const QString held = u"علي بن أحمد"_s;
    const QString written = u"فاطمة الزهراء"_s;
    const zk::TextEncoding cp1256 = zk::TextEncoding::fromName(u"windows-1256"_s).value();
    SimulatorConfig config;
    config.encoding = cp1256;
    ZkSimulatorThread simulator;
    QVERIFY(simulator.start(config, {user(1, u"1001"_s, held)}, {}, kAddress));

    // Read as UTF-8 the clock's bytes are no name at all: the setting is what makes it work.
    TimeClockDevice utf8(*timeClockOptions(deviceSettings({}, {}), nullptr));
    QVERIFY(utf8.openDevice(kAddress.toString(), simulator.port()) && utf8.loadUserList());
    QVERIFY(namesOn(utf8).value(u"1001"_s).contains(QChar::ReplacementCharacter));
    utf8.closeDevice();

    QString error;
    const std::optional<TimeClockOptions> options =
        timeClockOptions(deviceSettings({}, u"windows-1256"_s), &error);
    QVERIFY2(options, qPrintable(error));
    TimeClockDevice device(*options);
    QVERIFY2(device.openDevice(kAddress.toString(), simulator.port()),
             qPrintable(device.lastError().message));
    QVERIFY2(device.loadUserList(), qPrintable(device.lastError().message));
    QCOMPARE(namesOn(device).value(u"1001"_s), held);
    QVERIFY2(device.writeUser(u"1002"_s, written), qPrintable(device.lastError().message));
    device.closeDevice();

    // The clock holds the Windows-1256 bytes, one per letter.
    const QByteArray table = simulator.call([](ZkSimulator& s) { return s.userTable(); });
    QVERIFY(table.contains(cp1256.encode(written)));
    QCOMPARE(cp1256.encode(written).size(), written.size());
    const QStringList names = simulator.call([](ZkSimulator& s) {
        QStringList list;
        for (const zk::UserRecord& u : s.users())
            list << u.userId + u' ' + u.name;
        return list;
    });
    QCOMPARE(names, (QStringList{u"1001 "_s + held, u"1002 "_s + written}));
}

QTEST_GUILESS_MAIN(TestDeviceEncoding)
#include "tst_device_encoding.moc"
