#include "Settings.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// kova-batch as a user runs it: one line per step, non-zero with a message on failure.
class TestBatch : public QObject
{
    Q_OBJECT
private slots:
    void initPreparesAFolderOnce();
    void backupWritesANamedArchive();
    void failsWithAClearMessage_data();
    void failsWithAClearMessage();

private:
    struct Run
    {
        int code;
        QString out;
        QString err;
    };
    Run batch(const QStringList& arguments);
};

TestBatch::Run TestBatch::batch(const QStringList& arguments)
{
    QProcess process;
    process.start(qEnvironmentVariable("KOVA_BUILD_DIR") + u"/cli/kova-batch"_s, arguments);
    if (!process.waitForFinished(120000))
        return {-1, {}, u"timed out"_s};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void TestBatch::initPreparesAFolderOnce()
{
    QTemporaryDir dir;
    const Run first = batch({u"init"_s, u"--folder"_s, dir.path()});
    QVERIFY2(first.code == 0, qPrintable(first.err));
    for (const char* expected : {"KOVA_DOC : fichier de connexion créé", "ARCHIVE/VIDE.zip : écrit",
                                 "KOVA_ZEVIZEDEZ.FDB : prête"})
        QVERIFY2(first.out.contains(QString::fromUtf8(expected)), qPrintable(first.out));
    for (const char* path : {"KOVA_DOC/Connection.Kova", "ARCHIVE/VIDE.zip", "Updates", "KOVA_ZEVIZEDEZ.FDB"})
        QVERIFY2(QFileInfo::exists(dir.filePath(QString::fromLatin1(path))), path);
    QVERIFY(!QFileInfo::exists(dir.filePath(u"ARCHIVE/VIDE.nbk"_s)));

    const QDateTime databaseTime = QFileInfo(dir.filePath(u"KOVA_ZEVIZEDEZ.FDB"_s)).lastModified();
    const Run second = batch({u"init"_s, u"--folder"_s, dir.path()});
    QVERIFY2(second.code == 0, qPrintable(second.err));
    QVERIFY2(second.out.contains(u"KOVA_DOC : déjà présent"_s), qPrintable(second.out));
    QVERIFY2(second.out.contains(u"ARCHIVE/VIDE.zip : déjà présent"_s), qPrintable(second.out));
    QCOMPARE(QFileInfo(dir.filePath(u"KOVA_ZEVIZEDEZ.FDB"_s)).lastModified(), databaseTime);
}

void TestBatch::backupWritesANamedArchive()
{
    QTemporaryDir dir;
    QCOMPARE(batch({u"init"_s, u"--folder"_s, dir.path()}).code, 0);
    const Run run = batch({u"backup"_s, u"--folder"_s, dir.path(), u"--name"_s, u"Fin d'année"_s});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    const QStringList archives = QDir(dir.filePath(u"ARCHIVE"_s)).entryList({u"Fin d'année__*.zip"_s});
    QCOMPARE(archives.size(), 1);
    QVERIFY(QRegularExpression(u"^Fin d'année__\\d{4}-\\d{2}-\\d{2}__\\d{2}-\\d{2}\\.zip$"_s).match(archives.first()).hasMatch());
    QVERIFY2(run.out.contains(archives.first()), qPrintable(run.out));
}

void TestBatch::failsWithAClearMessage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no settings") << QStringList{u"init"_s, u"--folder"_s, u"@dir"_s, u"--settings"_s, u"@dir/none.conf"_s}
                                 << u"none.conf : introuvable"_s;
    QTest::newRow("no folder") << QStringList{u"init"_s} << u"--folder"_s;
    QTest::newRow("unknown option") << QStringList{u"init"_s, u"--folder"_s, u"@dir"_s, u"--force"_s, u"1"_s}
                                    << u"--force"_s;
    QTest::newRow("backup without database") << QStringList{u"backup"_s, u"--folder"_s, u"@dir"_s, u"--name"_s, u"X"_s}
                                             << u"Erreur de connection a la base : "_s;
    QTest::newRow("backup without name") << QStringList{u"backup"_s, u"--folder"_s, u"@dir"_s} << u"--name"_s;
}

void TestBatch::failsWithAClearMessage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    for (QString& a : arguments)
        a.replace(u"@dir"_s, dir.path());
    const Run run = batch(arguments);
    QVERIFY(run.code != 0);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
