#include "data/Settings.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TestDatabase.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QString Database = u"KOVA_ZEVIZEDEZ.FDB"_s;

QByteArray digest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// Runs `sql` on the database `file` through the local server; the login goes on isql's
// standard input, never on its command line.
bool isql(const QString& file, const QString& sql, bool create = false)
{
    const kova::Settings settings = machineSettings();
    QString login = u"USER '%1' PASSWORD '%2'"_s.arg(settings.firebirdUser, settings.firebirdPassword);
    QString script = create ? u"CREATE DATABASE '127.0.0.1/3050:%1' %2;\n"_s.arg(file, login)
                            : u"CONNECT '127.0.0.1/3050:%1' %2;\n"_s.arg(file, login);
    script += sql + u"\nCOMMIT;\n"_s;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"/usr/bin/isql-fb"_s, {u"-q"_s, u"-b"_s});
    if (!process.waitForStarted())
        return false;
    process.write(script.toUtf8());
    process.closeWriteChannel();
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

} // namespace

// kova-batch as a user runs it: one line per step, non-zero with a message on failure.
class TestBatch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void initPreparesAFolderOnce();
    void backupWritesANamedArchive();
    void failsWithAClearMessage_data();
    void failsWithAClearMessage();
    void badInputs_data();
    void badInputs();

private:
    // The program folder, inside a folder of the test's own, so that nothing written
    // beside it goes unseen.
    QString folder() const { return m_dir->filePath(u"KOVA"_s); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestBatch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(openToDatabaseServer(m_dir->path()));
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(openToDatabaseServer(folder()));
}

void TestBatch::initPreparesAFolderOnce()
{
    const QDir dir(folder());
    const BatchRun first = runKovaBatch({u"init"_s, u"--folder"_s, folder()});
    QVERIFY2(first.code == 0, qPrintable(first.err));
    for (const char* expected :
         {"KOVA_DOC : fichier de connexion créé", "ARCHIVE/VIDE.zip : écrit", "KOVA_ZEVIZEDEZ.FDB : prête"})
        QVERIFY2(first.out.contains(QString::fromUtf8(expected)), qPrintable(first.out));
    for (const char* path : {"KOVA_DOC/Connection.Kova", "ARCHIVE/VIDE.zip", "Updates", "KOVA_ZEVIZEDEZ.FDB"})
        QVERIFY2(QFileInfo::exists(dir.filePath(QString::fromLatin1(path))), path);
    QVERIFY(!QFileInfo::exists(dir.filePath(u"ARCHIVE/VIDE.nbk"_s)));
    QVERIFY(!QFileInfo::exists(dir.filePath(Database + u".restoring"_s)));

    // A second run checks the database and keeps it, rows included.
    QVERIFY(isql(dir.filePath(Database),
                 u"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES ('2025-07-05', 'Témoin');"_s));
    const BatchRun second = runKovaBatch({u"init"_s, u"--folder"_s, folder()});
    QVERIFY2(second.code == 0, qPrintable(second.err));
    QVERIFY2(second.out.contains(u"KOVA_DOC : déjà présent"_s), qPrintable(second.out));
    QVERIFY2(second.out.contains(u"ARCHIVE/VIDE.zip : déjà présent"_s), qPrintable(second.out));
    QVERIFY2(second.out.contains(u"KOVA_ZEVIZEDEZ.FDB : présente et vérifiée"_s), qPrintable(second.out));
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QIBASE"_s, u"batch"_s);
    {
        db.setHostName(u"127.0.0.1"_s);
        db.setDatabaseName(dir.filePath(Database));
        db.setUserName(machineSettings().firebirdUser);
        db.setPassword(machineSettings().firebirdPassword);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM JOURS_FERIES WHERE FETES = 'Témoin'"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"batch"_s);
}

void TestBatch::backupWritesANamedArchive()
{
    QCOMPARE(runKovaBatch({u"init"_s, u"--folder"_s, folder()}).code, 0);
    const BatchRun run = runKovaBatch({u"backup"_s, u"--folder"_s, folder(), u"--name"_s, u"Fin d'année"_s});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    const QStringList archives = QDir(folder() + u"/ARCHIVE"_s).entryList({u"Fin d'année__*.zip"_s});
    QCOMPARE(archives.size(), 1);
    QVERIFY(QRegularExpression(u"^Fin d'année__\\d{4}-\\d{2}-\\d{2}__\\d{2}-\\d{2}\\.zip$"_s)
                .match(archives.first())
                .hasMatch());
    QVERIFY2(run.out.contains(archives.first()), qPrintable(run.out));
}

void TestBatch::failsWithAClearMessage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no settings") << QStringList{u"init"_s, u"--folder"_s, u"@dir"_s, u"--settings"_s,
                                                u"@dir/none.conf"_s}
                                 << u"none.conf : introuvable"_s;
    QTest::newRow("no folder") << QStringList{u"init"_s} << u"--folder"_s;
    QTest::newRow("unknown option") << QStringList{u"init"_s, u"--folder"_s, u"@dir"_s, u"--force"_s, u"1"_s}
                                    << u"--force"_s;
    QTest::newRow("backup without database")
        << QStringList{u"backup"_s, u"--folder"_s, u"@dir"_s, u"--name"_s, u"X"_s}
        << u"Erreur de connection a la base : "_s;
    QTest::newRow("backup without name") << QStringList{u"backup"_s, u"--folder"_s, u"@dir"_s} << u"--name"_s;
}

void TestBatch::failsWithAClearMessage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    for (QString& a : arguments)
        a.replace(u"@dir"_s, folder());
    const BatchRun run = runKovaBatch(arguments);
    QVERIFY(run.code != 0);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void TestBatch::badInputs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("database"); // the database file before the run, in a prepared folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // in what the run printed
    const QStringList backup{u"backup"_s, u"--folder"_s, u"@dir"_s, u"--name"_s};
    const QStringList init{u"init"_s, u"--folder"_s, u"@dir"_s};
    const QString refused = u"kova-batch: Nom d'archive refusé : "_s;
    QTest::newRow("backup ../") << backup + QStringList{u"../x"_s} << u"kept"_s << 2
                                << refused + u"« ../x » contient un séparateur de dossier"_s;
    QTest::newRow("backup /") << backup + QStringList{u"/"_s} << u"kept"_s << 2
                              << refused + u"« / » contient un séparateur de dossier"_s;
    QTest::newRow("backup ..") << backup + QStringList{u".."_s} << u"kept"_s << 2
                               << refused + u"« .. » contient « .. »."_s;
    QTest::newRow("backup CON") << backup + QStringList{u"CON"_s} << u"kept"_s << 2
                                << refused + u"« CON » est un nom réservé par Windows"_s;
    QTest::newRow("backup control character") << backup + QStringList{u"Paie\u0007mars"_s} << u"kept"_s << 2
                                              << refused + u"il contient un caractère de contrôle"_s;
    QTest::newRow("init, database missing") << init << u"missing"_s << 0 << u"KOVA_ZEVIZEDEZ.FDB : prête"_s;
    QTest::newRow("init, database empty")
        << init << u"empty"_s << 1 << u"kova-batch: KOVA_ZEVIZEDEZ.FDB : la base ne s'ouvre pas"_s;
    QTest::newRow("init, random bytes")
        << init << u"random"_s << 1 << u"kova-batch: KOVA_ZEVIZEDEZ.FDB : la base ne s'ouvre pas"_s;
    QTest::newRow("init, foreign database")
        << init << u"foreign"_s << 1
        << u"kova-batch: KOVA_ZEVIZEDEZ.FDB n'est pas une base du programme "
           "(tables absentes : EFFECTIF, IDENTITE, POINTAGE"_s;
}

void TestBatch::badInputs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, database);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QDir dir(folder());
    const QString file = dir.filePath(Database);
    QCOMPARE(runKovaBatch({u"init"_s, u"--folder"_s, folder()}).code, 0);
    if (database != u"kept")
        QVERIFY(QFile::remove(file));
    if (database == u"empty" || database == u"random") {
        QFile bytes(file);
        QVERIFY(bytes.open(QIODevice::WriteOnly));
        if (database == u"random") {
            QByteArray noise(64 * 1024, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
            bytes.write(noise);
        }
    } else if (database == u"foreign") {
        QVERIFY(isql(file, u"CREATE TABLE AUTRE (ID INTEGER);"_s, true));
    }
    const QByteArray before = digest(file);
    const QStringList archives = QDir(dir.filePath(u"ARCHIVE"_s)).entryList(QDir::Files);
    const QStringList around = QDir(dir.filePath(u".."_s)).entryList(QDir::AllEntries);

    for (QString& a : arguments)
        a.replace(u"@dir"_s, folder());
    const BatchRun run = runKovaBatch(arguments);
    QCOMPARE(run.code, code);
    QVERIFY2((run.out + run.err).contains(message), qPrintable(run.out + run.err));
    // Nothing written elsewhere; a database that was there is left as it was.
    QCOMPARE(QDir(dir.filePath(u"ARCHIVE"_s)).entryList(QDir::Files), archives);
    QCOMPARE(QDir(dir.filePath(u".."_s)).entryList(QDir::AllEntries), around);
    QVERIFY(QFileInfo::exists(file));
    if (database == u"empty" || database == u"random")
        QCOMPARE(digest(file), before);
    QVERIFY(!QFileInfo::exists(file + u".restoring"_s));
}

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
