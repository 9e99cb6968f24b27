// The server's "Updates" read through its share: a mirror on this machine that follows the
// server's copy and its signature.
#include "company/update/ServerUpdates.h"
#include "data/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // write() returns the number of bytes taken, or -1, so a short write counts as a failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // Gives empty bytes for a missing file, which the comparisons below then report as a mismatch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestServerUpdates : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void mirrorFollowsTheServersCopy();
    void appliesOnlyToAnotherMachineWithTheSharesPassword_data();
    void appliesOnlyToAnotherMachineWithTheSharesPassword();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_server; // the share's Updates
    // The local folder that receives the copies, hidden on Linux by its leading dot.
    QString m_mirror;
};

void TestServerUpdates::init()
{
    // A new folder for every test and data row; the one before is deleted with its contents.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = m_dir->filePath(u"share/Updates"_s);
    m_mirror = m_dir->filePath(u"poste/Updates/.serveur"_s);
    // Only the share's folder is created. The mirror's does not exist yet, so the first mirroring
    // has to make it.
    QVERIFY(QDir().mkpath(m_server));
}

void TestServerUpdates::mirrorFollowsTheServersCopy()
{
    // The share is opened on its root, a plain local folder here, and Updates lies below it.
    const auto share = openFolderShare(m_dir->filePath(u"share"_s));
    QVERIFY(writeFile(m_server + u"/KOVA_ZEVIZEDEZ"_s, "version 7"));
    QVERIFY(writeFile(m_server + u"/KOVA_ZEVIZEDEZ.sig"_s, "signature 7"));
    QString error;
    QVERIFY2(mirrorServerUpdates(*share, u"KOVA_ZEVIZEDEZ"_s, m_mirror, &error), qPrintable(error));
    QCOMPARE(readFile(m_mirror + u"/KOVA_ZEVIZEDEZ"_s), QByteArray("version 7"));
    QCOMPARE(readFile(m_mirror + u"/KOVA_ZEVIZEDEZ.sig"_s), QByteArray("signature 7"));

    // A new copy on the server replaces the mirror's; one gone from it leaves the mirror.
    QVERIFY(writeFile(m_server + u"/KOVA_ZEVIZEDEZ"_s, "version 8, longer"));
    QVERIFY(QFile::remove(m_server + u"/KOVA_ZEVIZEDEZ.sig"_s));
    QVERIFY2(mirrorServerUpdates(*share, u"KOVA_ZEVIZEDEZ"_s, m_mirror, &error), qPrintable(error));
    // The new content also differs in length, 17 bytes against 9, so the change shows even if both
    // writes carry the same time.
    QCOMPARE(readFile(m_mirror + u"/KOVA_ZEVIZEDEZ"_s), QByteArray("version 8, longer"));
    QVERIFY(!QFile::exists(m_mirror + u"/KOVA_ZEVIZEDEZ.sig"_s));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would fail the
    // test.
    QCOMPARE(QDir(m_mirror).entryList(QDir::Files | QDir::Hidden), QStringList{u"KOVA_ZEVIZEDEZ"_s});
}

void TestServerUpdates::appliesOnlyToAnotherMachineWithTheSharesPassword_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<bool>("applies");
    // The first row meets all the conditions; each later row breaks just one of them, so a failure
    // points to the condition at fault.
    QTest::newRow("another machine") << u"10.251.0.2"_s << u"secret"_s << false << true;
    QTest::newRow("this machine") << u"127.0.0.1"_s << u"secret"_s << false << false;
    QTest::newRow("no password of the share") << u"10.251.0.2"_s << QString() << false << false;
    QTest::newRow("the share mounted here") << u"10.251.0.2"_s << u"secret"_s << true << false;
}

void TestServerUpdates::appliesOnlyToAnotherMachineWithTheSharesPassword()
{
    QFETCH(QString, server);
    QFETCH(QString, password);
    QFETCH(bool, mounted);
    QFETCH(bool, applies);
    Settings settings;
    settings.sharingPassword = password;
    UpdatePlaces places;
    places.programName = u"KOVA_ZEVIZEDEZ"_s;
    // "nowhere" is never created, so the server's folder is out of reach by path, as on a machine
    // without the mount. When mounted, the folder exists, though no program file is in it.
    places.serverCopy = (mounted ? m_server : m_dir->filePath(u"nowhere/Updates"_s)) + u"/KOVA_ZEVIZEDEZ"_s;
    const QString before = places.serverCopy;
    const QString updates = m_dir->filePath(u"poste/Updates"_s);
    QCOMPARE(useServerShare(settings, server, updates, &places), applies);
    // When the share applies, the path now points into the local mirror; otherwise it must be left
    // exactly as it was.
    QCOMPARE(places.serverCopy, applies ? updates + u"/.serveur/KOVA_ZEVIZEDEZ"_s : before);
}

// Nothing here needs a window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestServerUpdates)
#include "tst_server_updates.moc"
