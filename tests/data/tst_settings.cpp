#include "data/Settings.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {
QString templatePath()
{
    return qEnvironmentVariable("KOVA_SOURCE_DIR") + u"/config/kova.conf.template"_s;
}

QByteArray filledTemplate()
{
    QFile file(templatePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    text.replace("@RANDOM11@", "Abc12345678");
    text.replace("@RANDOM@", "s3cret");
    return text;
}

QString write(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(u"kova.conf"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content);
    return path;
}
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void readsTheFilledTemplate();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void templatePointsNowhereOutsideThisMachine();
};

void TestSettings::readsTheFilledTemplate()
{
    QTemporaryDir dir;
    QString error;
    const auto settings = Settings::load(write(dir, filledTemplate()), &error);
    QVERIFY2(settings, qPrintable(error));
    QCOMPARE(settings->firebirdUser, u"SYSDBA"_s);
    QCOMPARE(settings->sqlServerUser, u"tuk"_s);
    QCOMPARE(settings->archivePassword, u"Abc12345678"_s);
    QCOMPARE(settings->remotePort, 3306);
    QVERIFY(settings->sharingPrincipals.isEmpty());
    QVERIFY(settings->deviceCommKey.isEmpty());
}

void TestSettings::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("expected");

    QByteArray noStore = filledTemplate();
    noStore.replace("[store]\n", "[storage]\n");
    QByteArray badPort = filledTemplate();
    badPort.replace("port = 3306", "port = mysql");
    QTest::newRow("missing") << QByteArray() << u"introuvable"_s;
    QTest::newRow("incomplete") << noStore << u"il manque : store.password"_s;
    QTest::newRow("empty value") << QByteArray("[firebird]\nuser =\n") << u"firebird.user"_s;
    QTest::newRow("bad port") << badPort << u"remote.port"_s;
}

void TestSettings::refusesBadFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = content.isEmpty() ? dir.filePath(u"absent.conf"_s) : write(dir, content);
    QString error;
    QVERIFY(!Settings::load(path, &error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.contains(expected), qPrintable(error));
    QVERIFY2(!error.contains(u"s3cret"_s), "a secret in the message");
}

void TestSettings::templatePointsNowhereOutsideThisMachine()
{
    const QString text = QString::fromUtf8(filledTemplate());
    QVERIFY(!text.isEmpty());
    // Every address or URL host is this machine or a reserved, unreachable name.
    static const QRegularExpression hostLike(
        uR"((?:https?://)?\b([A-Za-z0-9.-]+\.[A-Za-z]{2,}|\d+\.\d+\.\d+\.\d+)\b)"_s);
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().startsWith(u'#'))
            continue;
        auto it = hostLike.globalMatch(line);
        while (it.hasNext()) {
            const QString host = it.next().captured(1);
            const QString domain = host.section(u'@', -1);
            QVERIFY2(domain == u"127.0.0.1"_s || domain.endsWith(u".invalid"_s), qPrintable(line));
        }
    }
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
