#include "DatabaseBackup.h"
#include "PosixPlatform.h"
#include "RecordingPlatform.h"
#include "ScriptedPrompt.h"
#include "TData1.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QDateTime Moment(QDate(2025, 3, 31), QTime(23, 59, 42));

QVariant scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return {};
    return q.value(0);
}

bool exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}

} // namespace

// Backups and restores with the real gbak, 7-Zip and Firebird server.
class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void namesCarryTheTimeStamp_data();
    void namesCarryTheTimeStamp();
    void networkPathOfTheArchiveFolder();
    void choosesTheRestoreProcedure_data();
    void choosesTheRestoreProcedure();
    void namedBackupRestoresEveryRow();
    void backupAsksForItsName();
    void forcedBackupIsNamedArchive();
    void archiveOfAnotherPasswordChangesNothing();
    void missingToolsSayWhyAndChangeNothing_data();
    void missingToolsSayWhyAndChangeNothing();
    void emptyDatabaseIsNotRecreated();
    void commandLinesPassNoSecretToGbak();

private:
    void connect(TData1& data) { QVERIFY(data.connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr)); }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<PosixPlatform> m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
};

void TestBackup::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_platform = std::make_unique<PosixPlatform>();
    m_prompt = ScriptedPrompt();
    m_data = std::make_unique<TData1>(m_db->settings(), *m_platform, m_prompt, ProgramFolder(m_db->folder()));
    connect(*m_data);
}

void TestBackup::cleanup()
{
    m_data.reset();
    m_db.reset();
}

void TestBackup::namesCarryTheTimeStamp_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("evening") << Moment << u"__2025-03-31__23-59"_s;
    QTest::newRow("leading zeros") << QDateTime(QDate(2025, 3, 7), QTime(9, 5, 59)) << u"__2025-03-07__09-05"_s;
    QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 1), QTime(0, 0)) << u"__2026-01-01__00-00"_s;
}

void TestBackup::namesCarryTheTimeStamp()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, stamp);
    QCOMPARE(backupTimeStamp(when), stamp);
}

void TestBackup::networkPathOfTheArchiveFolder()
{
    QCOMPARE(networkPath(u"192.168.1.10"_s, u"D:\\KOVA_ZEVIZEDEZ\\ARCHIVE\\"_s),
             u"\\\\192.168.1.10\\KOVA_ZEVIZEDEZ\\ARCHIVE\\"_s);
}

void TestBackup::choosesTheRestoreProcedure_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("procedure");
    QTest::newRow("2014") << u"Microsoft SQL Server 2014 (SP3) - 12.0.6024.0 (X64)"_s << u"Restore_base"_s;
    QTest::newRow("2012") << u"Microsoft SQL Server 2012 - 11.0.2100.60"_s << u"Restore_base"_s;
    QTest::newRow("2016") << u"Microsoft SQL Server 2016 (SP2) - 13.0.5026.0"_s << u"Restore_base_2016"_s;
    QTest::newRow("2022") << u"Microsoft SQL Server 2022 (RTM) - 16.0.1000.6"_s << u"Restore_base_2016"_s;
}

void TestBackup::choosesTheRestoreProcedure()
{
    QFETCH(QString, version);
    QFETCH(QString, procedure);
    QCOMPARE(DatabaseBackup::restoreProcedureFor(version), procedure);
}

void TestBackup::namedBackupRestoresEveryRow()
{
    QSqlDatabase db = m_data->C1();
    QVERIFY(exec(db, u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE) VALUES ('0042', 'BENALI', 'Amine', 0)"_s));
    QVERIFY(exec(db, u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('0042', '2025-03-31 08:02:11', '')"_s));
    QVERIFY(exec(db, u"UPDATE IDENTITE SET ENTREPRISE = 'SARL Atlas é'"_s));

    DatabaseBackup backup(*m_data);
    backup.now = [] { return Moment; };
    const BackupOutcome outcome = backup.backupFirebird(u"Paie mars"_s);
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    const QString zip = m_data->folder().archiveFolder() + u"Paie mars__2025-03-31__23-59.zip"_s;
    QCOMPARE(outcome.file, zip);
    QVERIFY(QFile::exists(zip));
    QCOMPARE(QDir(m_data->folder().archiveFolder()).entryList({u"*.nbk"_s}, QDir::Files), QStringList());

    // Change the database, then bring the archive back over it.
    QVERIFY(exec(db, u"DELETE FROM POINTAGE"_s));
    QVERIFY(exec(db, u"DELETE FROM EFFECTIF"_s));
    const BackupOutcome restored = backup.restoreFirebirdArchive(zip, m_db->file());
    QVERIFY2(restored.ok, qPrintable(restored.message));
    QVERIFY(!m_data->isConnected());
    connect(*m_data);
    db = m_data->C1();
    QCOMPARE(scalar(db, u"SELECT NOM || ' ' || PRENOM FROM EFFECTIF WHERE MATRICULE = '0042'"_s).toString(),
             u"BENALI Amine"_s);
    QCOMPARE(scalar(db, u"SELECT CAST(TEMPS AS VARCHAR(30)) FROM POINTAGE"_s).toString(),
             u"2025-03-31 08:02:11.0000"_s);
    QCOMPARE(scalar(db, u"SELECT ENTREPRISE FROM IDENTITE"_s).toString(), u"SARL Atlas é"_s);
    QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM UTILISATEUR_TACHE"_s).toInt(), 15);
    QCOMPARE(QDir(m_data->folder().archiveFolder()).entryList({u"*.nbk"_s}, QDir::Files), QStringList());
}

void TestBackup::backupAsksForItsName()
{
    DatabaseBackup backup(*m_data);
    backup.now = [] { return Moment; };
    m_prompt.textAnswers = {std::nullopt, u"ARCHIVE"_s};
    QVERIFY(!backup.Sauvgarger_Base_FB().ok); // "Annuler"
    QVERIFY(QDir(m_data->folder().archiveFolder()).isEmpty());
    const BackupOutcome outcome = backup.Sauvgarger_Base_FB();
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    QCOMPARE(QFileInfo(outcome.file).fileName(), u"ARCHIVE__2025-03-31__23-59.zip"_s);
    QCOMPARE(m_prompt.shown, (QStringList{u"ask: Sauvegarder Archive"_s, u"ask: Sauvegarder Archive"_s}));

    m_data->closeConnection();
    QVERIFY(!backup.Sauvgarger_Base_FB().ok);
    QCOMPARE(m_prompt.shown.size(), 2); // a closed connection asks nothing
}

void TestBackup::forcedBackupIsNamedArchive()
{
    DatabaseBackup backup(*m_data);
    backup.now = [] { return Moment; };
    QVERIFY(backup.Sauvgarger_Base_FB_Force().ok);
    // The same name in the same minute goes to the same file.
    const BackupOutcome again = backup.Sauvgarger_Base_FB_Force();
    QVERIFY(again.ok);
    QVERIFY(again.file.endsWith(u"ARCHIVE/ARCHIVE__2025-03-31__23-59.zip"_s));
    QCOMPARE(QDir(m_data->folder().archiveFolder()).entryList(QDir::Files), QStringList{QFileInfo(again.file).fileName()});
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestBackup::archiveOfAnotherPasswordChangesNothing()
{
    Settings other = m_db->settings();
    other.archivePassword = u"Zz999999999"_s;
    TData1 foreign(other, *m_platform, m_prompt, ProgramFolder(m_db->folder()));
    connect(foreign);
    DatabaseBackup packer(foreign);
    const BackupOutcome packed = packer.backupFirebird(u"ETRANGER"_s);
    QVERIFY2(packed.ok, qPrintable(packed.message));
    foreign.closeConnection();

    QVERIFY(exec(m_data->C1(), u"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES ('2025-07-05', 'Indépendance')"_s));
    DatabaseBackup backup(*m_data);
    const BackupOutcome restored = backup.restoreFirebirdArchive(packed.file, m_db->file());
    QVERIFY(!restored.ok);
    QVERIFY2(restored.message.contains(u"7-Zip"_s), qPrintable(restored.message));
    QVERIFY(!restored.message.contains(m_db->settings().archivePassword));
    QVERIFY(m_data->isConnected());
    QCOMPARE(scalar(m_data->C1(), u"SELECT COUNT(*) FROM JOURS_FERIES"_s).toInt(), 1);
    QCOMPARE(QDir(m_data->folder().archiveFolder()).entryList({u"*.nbk"_s}, QDir::Files), QStringList());
}

void TestBackup::missingToolsSayWhyAndChangeNothing_data()
{
    QTest::addColumn<bool>("noGbak");
    QTest::addColumn<bool>("no7zip");
    QTest::addColumn<QString>("message");
    QTest::newRow("gbak") << true << false << u"Install FireBird"_s;
    QTest::newRow("7-Zip") << false << true << u"7-Zip"_s;
}

void TestBackup::missingToolsSayWhyAndChangeNothing()
{
    QFETCH(bool, noGbak);
    QFETCH(bool, no7zip);
    QFETCH(QString, message);
    // A good archive first, then the same machine without one of the tools.
    DatabaseBackup good(*m_data);
    const BackupOutcome archive = good.backupFirebird(u"BON"_s);
    QVERIFY(archive.ok);
    QVERIFY(exec(m_data->C1(), u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT) VALUES ('01', '127.0.0.9', 4370)"_s));

    QTemporaryDir empty;
    PosixPlatform::Options options;
    if (noGbak)
        options.firebirdRoot = empty.path();
    if (no7zip)
        options.sevenZipFolder = empty.path() + u'/';
    PosixPlatform lacking(options);
    TData1 data(m_db->settings(), lacking, m_prompt, ProgramFolder(m_db->folder()));
    connect(data);
    DatabaseBackup backup(data);

    const BackupOutcome made = backup.backupFirebird(u"SANS"_s);
    QVERIFY(!made.ok);
    QVERIFY2(made.message.contains(message), qPrintable(made.message));
    const BackupOutcome restored = backup.restoreFirebirdArchive(archive.file, m_db->file());
    QVERIFY(!restored.ok);
    QVERIFY2(restored.message.contains(message), qPrintable(restored.message));

    QVERIFY(data.isConnected());
    QCOMPARE(scalar(data.C1(), u"SELECT COUNT(*) FROM POINTEUS"_s).toInt(), 1);
    QStringList left = QDir(m_data->folder().archiveFolder()).entryList(QDir::Files);
    QCOMPARE(left, QStringList{QFileInfo(archive.file).fileName()});
}

void TestBackup::emptyDatabaseIsNotRecreated()
{
    QVERIFY(exec(m_data->C1(), u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('NUIT')"_s));
    RecordingPlatform recording;
    TData1 data(m_db->settings(), recording, m_prompt, ProgramFolder(m_db->folder()));
    DatabaseBackup backup(data);
    QVERIFY(backup.Restore_base_VIDE().ok);
    QVERIFY(recording.log.isEmpty());
    QCOMPARE(scalar(m_data->C1(), u"SELECT COUNT(*) FROM TYPE_TIMING"_s).toInt(), 3);
}

void TestBackup::commandLinesPassNoSecretToGbak()
{
    RecordingPlatform recording;
    recording.comPaths.insert(QString::fromUtf16(SevenZipClassId), u"C:\\Program Files\\7-Zip\\"_s);
    QTemporaryDir firebird;
    QVERIFY(QDir(firebird.path()).mkpath(u"bin"_s));
    QFile gbak(firebird.filePath(u"bin/gbak.exe"_s));
    QVERIFY(gbak.open(QIODevice::WriteOnly));
    gbak.close();
    recording.firebirdRootFolder = firebird.path();
    TData1 data(m_db->settings(), recording, m_prompt, ProgramFolder(m_db->folder()));
    connect(data);
    DatabaseBackup backup(data);
    backup.now = [] { return Moment; };
    QVERIFY(backup.backupFirebird(u"A; del *"_s).ok);

    const QString base = m_data->folder().archiveFolder() + u"A; del *__2025-03-31__23-59"_s;
    const QString& settingsUser = m_db->settings().firebirdUser;
    QCOMPARE(recording.log.size(), 2);
    QCOMPARE(recording.log.at(0), u"run %1 -b -v -user %2 127.0.0.1/3050:%3 %4.nbk"_s.arg(
                                      firebird.filePath(u"bin/gbak.exe"_s), settingsUser, m_db->file(), base));
    QCOMPARE(recording.log.at(1),
             u"run C:\\Program Files\\7-Zip\\7z.exe a -tzip -mem=AES256 -p%1 -y %2.zip %2.nbk"_s.arg(
                 m_db->settings().archivePassword, base));
    QVERIFY(!recording.log.at(0).contains(m_db->settings().firebirdPassword));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
