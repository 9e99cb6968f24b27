// The share of a server seen as a folder of this machine, as the tests and a mounted share
// reach it: the same promises as the SMB one.
#include "platform/ServerShare.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestServerShare : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void namesThisMachine_data();
    void namesThisMachine();
    void uploadNeverReplacesAFile();
    void downloadIsForItsOwnerOnly();
    void listsNamesAndTellsAMissingFile();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QTemporaryDir> m_local;
    std::unique_ptr<ServerShare> m_share;
};

void TestServerShare::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_local = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid() && m_local->isValid());
    m_share = openFolderShare(m_root->path());
    QString error;
    QVERIFY2(m_share->makeFolder(u"ARCHIVE"_s, &error), qPrintable(error));
}

void TestServerShare::namesThisMachine_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("remote");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << u"."_s << false;
    QTest::newRow("loopback") << u"127.0.0.1"_s << false;
    QTest::newRow("IPv6 loopback") << u"::1"_s << false;
    QTest::newRow("localhost, any case") << u" LocalHost "_s << false;
    QTest::newRow("a server of the network") << u"10.251.0.2"_s << true;
    QTest::newRow("a server's name") << u"SERVEUR"_s << true;
}

void TestServerShare::namesThisMachine()
{
    QFETCH(QString, server);
    QFETCH(bool, remote);
    QCOMPARE(isRemoteServer(server), remote);
}

void TestServerShare::uploadNeverReplacesAFile()
{
    const QString first = m_local->filePath(u"a.zip"_s);
    const QString second = m_local->filePath(u"b.zip"_s);
    QVERIFY(writeFile(first, "first"));
    QVERIFY(writeFile(second, "second"));
    QString error;
    QVERIFY2(m_share->upload(first, u"ARCHIVE/A__2025-03-07__09-05.zip"_s, &error), qPrintable(error));
    QVERIFY(!m_share->upload(second, u"ARCHIVE/A__2025-03-07__09-05.zip"_s, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(m_root->filePath(u"ARCHIVE/A__2025-03-07__09-05.zip"_s)), QByteArray("first"));
    // The hidden name written first is gone either way.
    QCOMPARE(partialSharePath(u"ARCHIVE/A.zip"_s), u"ARCHIVE/.A.zip.part"_s);
    QVERIFY(!QFile::exists(m_root->filePath(u"ARCHIVE/.A__2025-03-07__09-05.zip.part"_s)));
}

void TestServerShare::downloadIsForItsOwnerOnly()
{
    QVERIFY(writeFile(m_root->filePath(u"ARCHIVE/x.zip"_s), "archive"));
    const QString target = m_local->filePath(u"x.zip"_s);
    QString error;
    QVERIFY2(m_share->download(u"ARCHIVE/x.zip"_s, target, &error), qPrintable(error));
    QCOMPARE(readFile(target), QByteArray("archive"));
    QCOMPARE(QFile::permissions(target) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QVERIFY(!m_share->download(u"ARCHIVE/missing.zip"_s, m_local->filePath(u"m.zip"_s), &error));
}

void TestServerShare::listsNamesAndTellsAMissingFile()
{
    QVERIFY(writeFile(m_root->filePath(u"ARCHIVE/x.zip"_s), "1234"));
    QString error;
    QVERIFY2(m_share->makeFolder(u"ARCHIVE/sub"_s, &error), qPrintable(error));
    QList<ShareEntry> entries;
    QVERIFY2(m_share->list(u"ARCHIVE"_s, &entries, &error), qPrintable(error));
    QCOMPARE(entries.size(), 2);
    ShareEntry entry;
    QVERIFY(m_share->stat(u"ARCHIVE/x.zip"_s, &entry, &error));
    QCOMPARE(entry.size, 4);
    QVERIFY(!entry.isFolder);
    QVERIFY(!m_share->stat(u"ARCHIVE/y.zip"_s, &entry, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(!m_share->list(u"NOWHERE"_s, &entries, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestServerShare)
#include "tst_server_share.moc"
