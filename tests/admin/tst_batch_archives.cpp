#include "admin/DatabaseBackup.h"
#include "admin/ZipArchive.h"
#include "data/TData1.h"
#include "platform/PosixPlatform.h"
#include "tests/support/BatchRun.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include <sys/stat.h>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

QByteArray checksum(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result().toHex() : QByteArray();
}

// A zip holding `entry` without any encryption, as any zip tool writes by default.
bool writePlainZip(const QString& zipFile, const QString& entry)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    static const char text[] = "not a backup of this installation";
    zip_source_t* source = zip_source_buffer(archive, text, sizeof text - 1, 0);
    if (!source || zip_file_add(archive, entry.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

} // namespace

// kova-batch archives: the list with dates, and one archive restored as a separate copy.
class TestBatchArchives : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsArchivesWithTheirDates();
    void opensOneAsASeparateCopy();
    void refusesWhatItCannotOpen_data();
    void refusesWhatItCannotOpen();
    void makesAMissingTargetTheServerCanWriteIn();
    void sameNameInTheSameMinuteNeverReplaces();
    void aServersDatabaseWaitsForTheAdministratorsPassword_data();
    void aServersDatabaseWaitsForTheAdministratorsPassword();

private:
    int count(const QString& file, const QString& table);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<PosixPlatform> m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
    std::unique_ptr<QTemporaryDir> m_copiesDir;
};

void TestBatchArchives::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_copiesDir = std::make_unique<QTemporaryDir>();
    QVERIFY(openToDatabaseServer(m_copiesDir->path()));
    m_platform = std::make_unique<PosixPlatform>();
    m_data = std::make_unique<TData1>(m_db->settings(), *m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
    QSqlQuery q(m_data->C1());
    QVERIFY(q.exec(u"INSERT INTO EFFECTIF (MATRICULE, NOM, BLOQUE) VALUES ('0001', 'ANCIEN', 0)"_s));
    DatabaseBackup backup(*m_data);
    backup.now = [] { return QDateTime(QDate(2025, 4, 1), QTime(18, 30)); };
    QVERIFY(backup.backupFirebird(u"Paie avril"_s).ok);
    backup.now = [] { return QDateTime(QDate(2025, 3, 7), QTime(9, 5)); };
    QVERIFY(backup.backupFirebird(u"ARCHIVE"_s).ok);
    QVERIFY(q.exec(u"INSERT INTO EFFECTIF (MATRICULE, NOM, BLOQUE) VALUES ('0002', 'NOUVEAU', 0)"_s));
    QFile odd(m_data->folder().archiveFolder() + u"notes.zip"_s);
    QVERIFY(odd.open(QIODevice::WriteOnly));
    odd.close();
    m_data->closeConnection();
}

void TestBatchArchives::cleanup()
{
    m_data.reset();
    m_db.reset();
}

int TestBatchArchives::count(const QString& file, const QString& table)
{
    if (!m_data->connectFirebird(u"127.0.0.1"_s, file, nullptr))
        return -1;
    QSqlQuery q(m_data->C1());
    const int n = q.exec(u"SELECT COUNT(*) FROM "_s + table) && q.next() ? q.value(0).toInt() : -1;
    q.finish();
    m_data->closeConnection();
    return n;
}

void TestBatchArchives::listsArchivesWithTheirDates()
{
    const BatchRun run = runKovaBatch({u"archives"_s, u"--folder"_s, m_db->folder()});
    QCOMPARE(run.code, 0);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), u"Dossier : "_s + m_data->folder().archiveFolder());
    QCOMPARE(lines.value(1), u"01/04/2025 18:30  Paie avril  (Paie avril__2025-04-01__18-30)"_s);
    QCOMPARE(lines.value(2), u"07/03/2025 09:05  ARCHIVE  (ARCHIVE__2025-03-07__09-05)"_s);
    QVERIFY2(lines.value(3).contains(u"⚠ notes.zip : « notes.zip » n'est pas un nom d'archive"_s),
             qPrintable(run.out));
    QCOMPARE(lines.value(4), u"2 archive(s), 1 fichier(s) au nom non reconnu"_s);
    QCOMPARE(lines.size(), 5);
}

void TestBatchArchives::opensOneAsASeparateCopy()
{
    const QByteArray working = checksum(m_db->file());
    QVERIFY(!working.isEmpty());
    const BatchRun run = runKovaBatch({u"archives"_s, u"--folder"_s, m_db->folder(), u"--open"_s,
                                       u"Paie avril__2025-04-01__18-30"_s, u"--to"_s, m_copiesDir->path()});
    QVERIFY2(run.code == 0, qPrintable(run.err + run.out));
    const QString copy = m_copiesDir->filePath(u"Paie avril__2025-04-01__18-30.FDB"_s);
    QVERIFY2(run.out.contains(u"Copie : "_s + copy), qPrintable(run.out));
    QVERIFY2(run.out.contains(u"Archive : Paie avril du 01/04/2025 18:30"_s), qPrintable(run.out));
    // The working file was not attached, let alone written.
    QCOMPARE(checksum(m_db->file()), working);
    QCOMPARE(count(copy, u"EFFECTIF"_s), 1);
    QCOMPARE(count(m_db->file(), u"EFFECTIF"_s), 2);
    QCOMPARE(QDir(m_data->folder().archiveFolder()).entryList({u"*.nbk"_s}, QDir::Files), QStringList());

    // A second opening into the same folder replaces nothing.
    const QByteArray first = checksum(copy);
    const BatchRun again =
        runKovaBatch({u"archives"_s, u"--folder"_s, m_db->folder(), u"--open"_s,
                      u"Paie avril__2025-04-01__18-30.zip"_s, u"--to"_s, m_copiesDir->path()});
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains(u"existe déjà"_s), qPrintable(again.err));
    QCOMPARE(checksum(copy), first);
}

void TestBatchArchives::refusesWhatItCannotOpen_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("badly named") << QStringList{u"--open"_s, u"notes"_s, u"--to"_s, u"COPIES"_s} << 2
                                 << u"n'est pas un nom d'archive"_s;
    QTest::newRow("missing") << QStringList{u"--open"_s, u"X__2025-01-01__00-00"_s, u"--to"_s, u"COPIES"_s}
                             << 1 << u"archive introuvable"_s;
    QTest::newRow("no target") << QStringList{u"--open"_s, u"ARCHIVE__2025-03-07__09-05"_s} << 2
                               << u"--open et --to vont ensemble"_s;
    QTest::newRow("climbs out") << QStringList{u"--open"_s, u"../../../elsewhere/EVIL__2027-01-02__09-00"_s,
                                               u"--to"_s, u"COPIES"_s}
                                << 2 << u"contient un séparateur de dossier"_s;
    QTest::newRow("dot dot") << QStringList{u"--open"_s, u"..__2027-01-02__09-00"_s, u"--to"_s, u"COPIES"_s}
                             << 2 << u"contient « .. »"_s;
    QTest::newRow("backslash") << QStringList{u"--open"_s, u"sub\\EVIL__2027-01-02__09-00"_s, u"--to"_s,
                                              u"COPIES"_s}
                               << 2 << u"contient un séparateur de dossier"_s;
    QTest::newRow("absolute path") << QStringList{u"--open"_s, u"ELSEWHERE/EVIL__2027-01-02__09-00"_s,
                                                  u"--to"_s, u"COPIES"_s}
                                   << 2 << u"contient un séparateur de dossier"_s;
    QTest::newRow("unencrypted zip") << QStringList{u"--open"_s, u"CLAIR__2027-01-02__09-00"_s, u"--to"_s,
                                                    u"COPIES"_s}
                                     << 1 << u"n'est pas chiffrée avec le mot de passe des archives"_s;
    QTest::newRow("other password") << QStringList{u"--open"_s, u"AUTRE__2027-01-02__09-00"_s, u"--to"_s,
                                                   u"COPIES"_s}
                                    << 1 << u"n'est pas chiffrée avec le mot de passe des archives"_s;
    QTest::newRow("link out of the folder")
        << QStringList{u"--open"_s, u"LIEN__2027-01-02__09-00"_s, u"--to"_s, u"COPIES"_s} << 1
        << u"n'est pas un fichier du dossier des archives"_s;
}

void TestBatchArchives::refusesWhatItCannotOpen()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Archives that are no archives of this installation, each named by its row.
    const QString archives = m_data->folder().archiveFolder();
    QTemporaryDir elsewhere;
    QVERIFY(writePlainZip(archives + u"CLAIR__2027-01-02__09-00.zip"_s, u"CLAIR__2027-01-02__09-00.nbk"_s));
    QString error;
    QVERIFY(QFile::copy(u":/packed/VIDE.nbk"_s, elsewhere.filePath(u"AUTRE__2027-01-02__09-00.nbk"_s)));
    QVERIFY2(zip::packFile(archives + u"AUTRE__2027-01-02__09-00.zip"_s,
                           elsewhere.filePath(u"AUTRE__2027-01-02__09-00.nbk"_s), u"UnAutreMotDePasse1"_s,
                           &error),
             qPrintable(error));
    QVERIFY(QFile::copy(archives + u"Paie avril__2025-04-01__18-30.zip"_s,
                        elsewhere.filePath(u"EVIL__2027-01-02__09-00.zip"_s)));
    QVERIFY(QFile::link(elsewhere.filePath(u"EVIL__2027-01-02__09-00.zip"_s),
                        archives + u"LIEN__2027-01-02__09-00.zip"_s));

    arguments.replaceInStrings(u"COPIES"_s, m_copiesDir->path());
    arguments.replaceInStrings(u"ELSEWHERE"_s, elsewhere.path());
    const BatchRun run = runKovaBatch(QStringList{u"archives"_s, u"--folder"_s, m_db->folder()} + arguments);
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!run.err.contains(m_db->settings().archivePassword));
    QCOMPARE(QDir(m_copiesDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files),
             (QStringList{u"AUTRE__2027-01-02__09-00.nbk"_s, u"EVIL__2027-01-02__09-00.zip"_s}));
    QCOMPARE(QDir(archives).entryList({u".kova-*"_s, u"*.nbk"_s}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    // The list names the link that leads out and does not count it as an archive.
    const BatchRun list = runKovaBatch({u"archives"_s, u"--folder"_s, m_db->folder()});
    QCOMPARE(list.code, 0);
    QVERIFY2(list.out.contains(u"⚠ LIEN__2027-01-02__09-00.zip : Archive refusée"_s), qPrintable(list.out));
    QVERIFY2(list.out.contains(
                 u"4 archive(s), 1 fichier(s) au nom non reconnu, 1 lien(s) hors du dossier des archives"_s),
             qPrintable(list.out));
}

void TestBatchArchives::makesAMissingTargetTheServerCanWriteIn()
{
    const QString target = m_copiesDir->filePath(u"nouveau/dossier"_s);
    const BatchRun run = runKovaBatch({u"archives"_s, u"--folder"_s, m_db->folder(), u"--open"_s,
                                       u"ARCHIVE__2025-03-07__09-05"_s, u"--to"_s, target});
    QVERIFY2(run.code == 0, qPrintable(run.err + run.out));
    // Each folder made takes the group and mode of the program folder, which the server writes in.
    struct stat program
    {
    };
    QCOMPARE(::stat(QFile::encodeName(m_db->folder()).constData(), &program), 0);
    for (const QString& made : {m_copiesDir->filePath(u"nouveau"_s), target}) {
        struct stat folder
        {
        };
        QCOMPARE(::stat(QFile::encodeName(made).constData(), &folder), 0);
        QCOMPARE(folder.st_gid, program.st_gid);
        QCOMPARE(folder.st_mode & 07777, program.st_mode & 07777);
    }
    QCOMPARE(count(target + u"/ARCHIVE__2025-03-07__09-05.FDB"_s, u"EFFECTIF"_s), 1);
}

void TestBatchArchives::sameNameInTheSameMinuteNeverReplaces()
{
    // Three backups of one name; tried again when a minute turned between them.
    QStringList files;
    for (int attempt = 0; attempt < 3; ++attempt) {
        for (const QString& file : std::as_const(files)) // the try a turning minute spoilt
            QVERIFY(QFile::remove(file));
        files.clear();
        for (int i = 0; i < 3; ++i) {
            const BatchRun run =
                runKovaBatch({u"backup"_s, u"--folder"_s, m_db->folder(), u"--name"_s, u"Double"_s});
            QVERIFY2(run.code == 0, qPrintable(run.err + run.out));
            const QString line = run.out.split(u'\n').filter(u"Archive : "_s).value(0);
            files << line.mid(10);
        }
        if (files[0].right(23) == files[2].right(23))
            break;
    }
    const QString stamp = files[0].right(23);
    const QString folder = m_data->folder().archiveFolder();
    QCOMPARE(files, (QStringList{folder + u"Double"_s + stamp, folder + u"Double (2)"_s + stamp,
                                 folder + u"Double (3)"_s + stamp}));
    // Three archives, each of its own backup, owner-only, and listed with the same label.
    for (const QString& file : files) {
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    }
    const BatchRun list = runKovaBatch({u"archives"_s, u"--folder"_s, m_db->folder()});
    QCOMPARE(list.code, 0);
    QVERIFY2(list.out.contains(u"  Double (2)  (Double (2)"_s + stamp.chopped(4) + u")"_s),
             qPrintable(list.out));
    QVERIFY2(list.out.contains(u"5 archive(s)"_s), qPrintable(list.out));
}

void TestBatchArchives::aServersDatabaseWaitsForTheAdministratorsPassword_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("backup") << QStringList{u"backup"_s, u"--name"_s, u"POSTE"_s};
    QTest::newRow("opening an archive")
        << QStringList{u"archives"_s, u"--open"_s, u"A__2027-01-02__09-00"_s, u"--to"_s, u"/srv"_s};
}

void TestBatchArchives::aServersDatabaseWaitsForTheAdministratorsPassword()
{
    // Refused before any connection: the database of another machine needs SYSDBA there.
    QFETCH(QStringList, arguments);
    const BatchRun run =
        runKovaBatch(arguments + QStringList{u"--database"_s, u"127.0.0.2:/srv/KOVA_ZEVIZEDEZ.FDB"_s});
    QCOMPARE(run.code, 2);
    QVERIFY2(
        run.err.contains(u"mot de passe de SYSDBA, lu sur l'entrée standard avec --admin-password-stdin"_s),
        qPrintable(run.err));
    QVERIFY(!run.out.contains(u"Connexion"_s));
}

QTEST_GUILESS_MAIN(TestBatchArchives)
#include "tst_batch_archives.moc"
