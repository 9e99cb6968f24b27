#include "admin/ArchiveList.h"
#include "admin/DatabaseBackup.h"
#include "admin/ZipArchive.h"
#include "data/TData1.h"
#include "platform/PosixPlatform.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QDateTime Moment(QDate(2025, 3, 31), QTime(23, 59, 42));

// The message that closes a backup of `file`, as the prompt records it.
QString doneMessage(const QString& file)
{
    const QFileInfo info(file);
    return u"message: Sauvegarde terminée : %1\nDossier : %2\nTaille : %3"_s.arg(
        info.fileName(), info.absolutePath(), DatabaseBackup::sizeText(info.size()));
}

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

// Backups and restores with the real gbak and Firebird server; zips packed in the program.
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
    void takenArchiveNamesGetASuffix_data();
    void takenArchiveNamesGetASuffix();
    void archiveOfAnotherPasswordChangesNothing();
    void missingGbakOrDamagedArchiveChangesNothing_data();
    void missingGbakOrDamagedArchiveChangesNothing();
    void emptyDatabaseIsNotRecreated();
    void toolsGetNoSecretOnTheirCommandLine();
    void backupNamesStayFileNames_data();
    void backupNamesStayFileNames();
    void nameQuestionExplainsAndAsksAgain();
    void sqlServerNameQuestionRefusesTheSameNames();
    void sizesReadAsFrenchWritesThem_data();
    void sizesReadAsFrenchWritesThem();
    void endMessageNamesFileFolderAndSize_data();
    void endMessageNamesFileFolderAndSize();
    void backupFromTheUserEndsWithItsMessage_data();
    void backupFromTheUserEndsWithItsMessage();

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
    QTest::newRow("leading zeros") << QDateTime(QDate(2025, 3, 7), QTime(9, 5, 59))
                                   << u"__2025-03-07__09-05"_s;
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
    QVERIFY(exec(
        db,
        u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE) VALUES ('0042', 'BENALI', 'Amine', 0)"_s));
    QVERIFY(exec(
        db,
        u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('0042', '2025-03-31 08:02:11', '')"_s));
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
    QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM UTILISATEUR_TACHE"_s).toInt(), 17);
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
    QCOMPARE(m_prompt.shown, (QStringList{u"ask: Sauvegarder Archive"_s, u"ask: Sauvegarder Archive"_s,
                                          doneMessage(outcome.file)}));

    m_data->closeConnection();
    QVERIFY(!backup.Sauvgarger_Base_FB().ok);
    QCOMPARE(m_prompt.shown.size(), 3); // a closed connection asks nothing
}

void TestBackup::forcedBackupIsNamedArchive()
{
    DatabaseBackup backup(*m_data);
    backup.now = [] { return Moment; };
    const BackupOutcome first = backup.Sauvgarger_Base_FB_Force();
    QVERIFY(first.ok);
    QVERIFY(first.file.endsWith(u"ARCHIVE/ARCHIVE__2025-03-31__23-59.zip"_s));
    // The same name in the same minute never replaces the first archive.
    const BackupOutcome again = backup.Sauvgarger_Base_FB_Force();
    QVERIFY(again.ok);
    QVERIFY(again.file.endsWith(u"ARCHIVE/ARCHIVE (2)__2025-03-31__23-59.zip"_s));
    QCOMPARE(QDir(m_data->folder().archiveFolder()).entryList(QDir::Files, QDir::Name),
             (QStringList{QFileInfo(again.file).fileName(), QFileInfo(first.file).fileName()}));
    // Nothing is asked; each backup says where it went.
    QCOMPARE(m_prompt.shown, (QStringList{doneMessage(first.file), doneMessage(again.file)}));
}

void TestBackup::takenArchiveNamesGetASuffix_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");
    const QString stamp = u"__2025-03-31__23-59"_s;
    QTest::newRow("free") << QStringList{u"Paie__2025-03-31__23-58.zip"_s} << u".zip"_s
                          << u"Paie"_s + stamp + u".zip"_s;
    QTest::newRow("taken once") << QStringList{u"Paie"_s + stamp + u".zip"_s} << u".zip"_s
                                << u"Paie (2)"_s + stamp + u".zip"_s;
    QTest::newRow("taken twice") << QStringList{u"Paie"_s + stamp + u".zip"_s,
                                                u"Paie (2)"_s + stamp + u".zip"_s}
                                 << u".zip"_s << u"Paie (3)"_s + stamp + u".zip"_s;
    QTest::newRow("a folder of that name")
        << QStringList{u"Paie"_s + stamp + u".zip/"_s} << u".zip"_s << u"Paie (2)"_s + stamp + u".zip"_s;
    QTest::newRow("a dangling link") << QStringList{u"Paie"_s + stamp + u".zip@"_s} << u".zip"_s
                                     << u"Paie (2)"_s + stamp + u".zip"_s;
    QTest::newRow("sql server") << QStringList{u"Paie"_s + stamp + u".ghbak"_s} << u".ghbak"_s
                                << u"Paie (2)"_s + stamp + u".ghbak"_s;
}

void TestBackup::takenArchiveNamesGetASuffix()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    for (const QString& name : taken) {
        if (name.endsWith(u'/'))
            QVERIFY(QDir(folder).mkdir(name.chopped(1)));
        else if (name.endsWith(u'@'))
            QVERIFY(QFile::link(folder + u"nowhere"_s, folder + name.chopped(1)));
        else
            QVERIFY(QFile(folder + name).open(QIODevice::WriteOnly));
    }
    const QString file =
        DatabaseBackup::freeArchiveName(folder, u"Paie"_s, u"__2025-03-31__23-59"_s, extension);
    QCOMPARE(file, folder + expected);
    // The name still reads as an archive name, with the suffix in its label.
    const ArchiveEntry entry = readArchiveName(QFileInfo(file).fileName(), u"*"_s + extension);
    QVERIFY2(entry.canOpen(), qPrintable(entry.problem));
    QCOMPARE(entry.Date_Heur, QDateTime(QDate(2025, 3, 31), QTime(23, 59), Qt::UTC));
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

    QVERIFY(exec(m_data->C1(),
                 u"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES ('2025-07-05', 'Indépendance')"_s));
    DatabaseBackup backup(*m_data);
    const BackupOutcome restored = backup.restoreFirebirdArchive(packed.file, m_db->file());
    QVERIFY(!restored.ok);
    QVERIFY2(restored.message.contains(u"mot de passe de l'archive incorrect"_s),
             qPrintable(restored.message));
    QVERIFY(!restored.message.contains(m_db->settings().archivePassword));
    QVERIFY(m_data->isConnected());
    QCOMPARE(scalar(m_data->C1(), u"SELECT COUNT(*) FROM JOURS_FERIES"_s).toInt(), 1);
    QCOMPARE(QDir(m_data->folder().archiveFolder()).entryList({u"*.nbk"_s}, QDir::Files), QStringList());
}

void TestBackup::missingGbakOrDamagedArchiveChangesNothing_data()
{
    QTest::addColumn<bool>("noGbak");
    QTest::addColumn<QString>("message");
    QTest::newRow("gbak missing") << true << u"Install FireBird"_s;
    QTest::newRow("archive cut short") << false << u"Décompression de l'archive : "_s;
}

void TestBackup::missingGbakOrDamagedArchiveChangesNothing()
{
    QFETCH(bool, noGbak);
    QFETCH(QString, message);
    // A good archive first, then the same machine without gbak, or the archive damaged.
    DatabaseBackup good(*m_data);
    const BackupOutcome archive = good.backupFirebird(u"BON"_s);
    QVERIFY(archive.ok);
    QVERIFY(exec(m_data->C1(),
                 u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT) VALUES ('01', '127.0.0.9', 4370)"_s));
    if (!noGbak)
        QVERIFY(QFile::resize(archive.file, QFileInfo(archive.file).size() / 2));

    QTemporaryDir empty;
    PosixPlatform::Options options;
    if (noGbak)
        options.firebirdRoot = empty.path();
    PosixPlatform lacking(options);
    TData1 data(m_db->settings(), lacking, m_prompt, ProgramFolder(m_db->folder()));
    connect(data);
    DatabaseBackup backup(data);

    if (noGbak) {
        const BackupOutcome made = backup.backupFirebird(u"SANS"_s);
        QVERIFY(!made.ok);
        QVERIFY2(made.message.contains(message), qPrintable(made.message));
    }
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

void TestBackup::toolsGetNoSecretOnTheirCommandLine()
{
    RecordingPlatform recording;
    QTemporaryDir firebird;
    QVERIFY(QDir(firebird.path()).mkpath(u"bin"_s));
    QFile gbak(firebird.filePath(u"bin/gbak.exe"_s));
    QVERIFY(gbak.open(QIODevice::WriteOnly));
    gbak.close();
    recording.firebirdRootFolder = firebird.path();
    // gbak's backup file, as the real one leaves it.
    recording.runner = [](const QString&, const QStringList& args) {
        QFile nbk(args.last());
        ProcessResult result;
        result.started = nbk.open(QIODevice::WriteOnly) && nbk.write("backup of the database") > 0;
        result.exitCode = 0;
        return result;
    };
    TData1 data(m_db->settings(), recording, m_prompt, ProgramFolder(m_db->folder()));
    connect(data);
    DatabaseBackup backup(data);
    backup.now = [] { return Moment; };
    QVERIFY(backup.backupFirebird(u"A; del $(x) & y"_s).ok);

    // One tool, by its absolute path, with no shell; the password on its standard input.
    const QString base = m_data->folder().archiveFolder() + u"A; del $(x) & y__2025-03-31__23-59"_s;
    const Settings& settings = m_db->settings();
    // gbak writes into a private work folder of the archive folder.
    const QString nbk =
        m_data->folder().archiveFolder() + u".kova-work-XXXXXX/A; del $(x) & y__2025-03-31__23-59.nbk"_s;
    QCOMPARE(recording.log.size(), 1);
    QString logged = recording.log.first();
    const qsizetype work = logged.indexOf(u".kova-work-"_s);
    QVERIFY(work > 0);
    logged.replace(work + 11, 6, u"XXXXXX"_s);
    QCOMPARE(logged, u"run %1 -b -v -user %2 -fetch_password stdin 127.0.0.1/3050:%3 %4"_s.arg(
                         firebird.filePath(u"bin/gbak.exe"_s), settings.firebirdUser, m_db->file(), nbk));
    QVERIFY(recording.inputs.value(0) == settings.firebirdPassword.toUtf8());
    QVERIFY(!recording.log.first().contains(settings.firebirdPassword));
    QVERIFY(!recording.log.first().contains(settings.archivePassword));

    // The archive was packed in the program, with the archive password.
    QString error;
    QVERIFY(zip::extractEntry(base + u".zip"_s, QFileInfo(base).fileName() + u".nbk"_s, base + u".back"_s,
                              settings.archivePassword, &error));
    QFile back(base + u".back"_s);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("backup of the database"));
}

void TestBackup::backupNamesStayFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    const QString separator = u"séparateur de dossier"_s;
    const QString reserved = u"nom réservé par Windows"_s;
    const QString control = u"caractère de contrôle"_s;
    QTest::newRow("up and out") << u"../x"_s << separator;
    QTest::newRow("far up") << u"../../x"_s << separator;
    QTest::newRow("absolute") << u"/tmp/x"_s << separator;
    QTest::newRow("backslash") << u"..\\x"_s << separator;
    QTest::newRow("dots") << u".."_s << u"contient « .. »"_s;
    QTest::newRow("dots inside") << u"a..b"_s << u"contient « .. »"_s;
    QTest::newRow("CON") << u"CON"_s << reserved;
    QTest::newRow("con with extension") << u"con.txt"_s << reserved;
    QTest::newRow("NUL with blank") << u"NUL .x"_s << reserved;
    QTest::newRow("COM1") << u"COM1"_s << reserved;
    QTest::newRow("LPT9 with extension") << u"lpt9.zip"_s << reserved;
    QTest::newRow("tab") << u"a\tb"_s << control;
    QTest::newRow("new line") << u"a\nb"_s << control;
    QTest::newRow("delete") << u"a\x7f"_s << control;
    QTest::newRow("stream") << u"a:b"_s << u"caractère :"_s;
    QTest::newRow("wildcard") << u"a*"_s << u"caractère *"_s;
    QTest::newRow("too long") << QString(101, u'x') << u"dépasse 100 caractères"_s;
    QTest::newRow("COM10") << u"COM10"_s << QString();
    QTest::newRow("CONSOLE") << u"CONSOLE"_s << QString();
    QTest::newRow("accents and quote") << u"Fin d'année é"_s << QString();
    QTest::newRow("one dot") << u"paie.mars"_s << QString();
}

void TestBackup::backupNamesStayFileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    DatabaseBackup backup(*m_data);
    backup.now = [] { return Moment; };
    const QDir program(m_db->folder());
    const QStringList before = program.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList stamped{u"*__2025-03-31__23-59*"_s};
    const QDir parent(program.absoluteFilePath(u".."_s));
    const BackupOutcome outcome = backup.backupFirebird(name);
    const QStringList archives = QDir(m_data->folder().archiveFolder()).entryList(QDir::Files);
    if (refusal.isEmpty()) {
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(archives, QStringList{name + u"__2025-03-31__23-59.zip"_s});
        return;
    }
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.startsWith(u"Nom d'archive refusé : "_s), qPrintable(outcome.message));
    QVERIFY2(outcome.message.contains(refusal), qPrintable(outcome.message));
    QCOMPARE(archives, QStringList());
    QCOMPARE(program.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(parent.entryList(stamped, QDir::AllEntries), QStringList());
    QCOMPARE(QDir(u"/tmp"_s).entryList(stamped, QDir::AllEntries), QStringList());
    QVERIFY(m_prompt.shown.isEmpty()); // the command line's path asks and shows nothing
}

void TestBackup::nameQuestionExplainsAndAsksAgain()
{
    DatabaseBackup backup(*m_data);
    backup.now = [] { return Moment; };
    m_prompt.textAnswers = {u"../../x"_s, u"CON"_s, u"Bilan"_s, u"../y"_s, std::nullopt};
    const BackupOutcome outcome = backup.Sauvgarger_Base_FB();
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    QCOMPARE(QFileInfo(outcome.file).fileName(), u"Bilan__2025-03-31__23-59.zip"_s);
    QCOMPARE(m_prompt.shown.size(), 6);
    QCOMPARE(m_prompt.shown.last(), doneMessage(outcome.file));
    QVERIFY(m_prompt.shown.at(1).startsWith(
        u"error: Nom d'archive refusé : « ../../x » contient un séparateur"_s));
    QVERIFY(m_prompt.shown.at(3).startsWith(u"error: Nom d'archive refusé : « CON » est un nom réservé"_s));

    // A refused name, then "Annuler": nothing is written.
    QVERIFY(!backup.Sauvgarger_Base_FB().ok);
    QCOMPARE(m_prompt.shown.size(), 9);
    QCOMPARE(QDir(m_data->folder().archiveFolder()).entryList(QDir::Files),
             QStringList{QFileInfo(outcome.file).fileName()});
    QVERIFY(!QFileInfo::exists(m_db->folder() + u"/y__2025-03-31__23-59.zip"_s));
}

void TestBackup::sqlServerNameQuestionRefusesTheSameNames()
{
    const QString folder = m_db->folder() + u"/ARCHIVE_SQL/BASE/"_s;
    DatabaseBackup backup(*m_data);
    m_prompt.textAnswers = {u"../../evil"_s, u"LPT1.bak"_s, std::nullopt};
    QVERIFY(!backup.Sauvgarger_Base_MSSQL(folder).ok);
    QCOMPARE(m_prompt.shown.size(), 5);
    QVERIFY(m_prompt.shown.at(1).startsWith(u"error: Nom d'archive refusé"_s));
    QVERIFY(m_prompt.shown.at(3).startsWith(u"error: Nom d'archive refusé"_s));
    QVERIFY(!QFileInfo::exists(m_db->folder() + u"/ARCHIVE_SQL"_s));
    QVERIFY(!QFileInfo::exists(m_db->folder() + u"/evil"_s));

    // The server's procedure takes 150 characters; a longer path is refused, not cut.
    const QString deep = m_db->folder() + u"/"_s + QString(150 - m_db->folder().size(), u'd') + u"/"_s;
    m_prompt.textAnswers = {u"ARCHIVE"_s};
    const BackupOutcome tooLong = backup.Sauvgarger_Base_MSSQL(deep);
    QVERIFY(!tooLong.ok);
    QVERIFY2(tooLong.message.contains(u"dépasse 150 caractères"_s), qPrintable(tooLong.message));
    QCOMPARE(m_prompt.shown.last(), u"error: "_s + tooLong.message);
}

void TestBackup::sizesReadAsFrenchWritesThem_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << qint64(0) << u"0 octet"_s;
    QTest::newRow("one byte") << qint64(1) << u"1 octet"_s;
    QTest::newRow("bytes") << qint64(850) << u"850 octets"_s;
    QTest::newRow("last byte count") << qint64(1023) << u"1023 octets"_s;
    QTest::newRow("one kilo") << qint64(1024) << u"1,0 Ko"_s;
    QTest::newRow("kilos") << qint64(12698) << u"12,4 Ko"_s;
    QTest::newRow("kilos below a mega") << qint64(1048524) << u"1\u202F023,9 Ko"_s;
    QTest::newRow("rounds up to a mega") << qint64(1048550) << u"1,0 Mo"_s;
    QTest::newRow("megas") << qint64(1258291) << u"1,2 Mo"_s;
    QTest::newRow("hundreds of megas") << qint64(734003200) << u"700,0 Mo"_s;
    QTest::newRow("gigas") << qint64(5) * 1024 * 1024 * 1024 << u"5,0 Go"_s;
}

void TestBackup::sizesReadAsFrenchWritesThem()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(DatabaseBackup::sizeText(bytes), text);
}

void TestBackup::endMessageNamesFileFolderAndSize_data()
{
    QTest::addColumn<qint64>("bytes"); // -1: not on this machine
    QTest::addColumn<QString>("size");
    QTest::newRow("archive here") << qint64(1300) << u"1,3 Ko"_s;
    QTest::newRow("empty file") << qint64(0) << u"0 octet"_s;
    QTest::newRow("written by another server")
        << qint64(-1) << u"non visible depuis ce poste (fichier écrit par le serveur)"_s;
}

void TestBackup::endMessageNamesFileFolderAndSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, size);
    const QString folder = m_db->folder() + u"/ARCHIVE_SQL/BASE"_s;
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + u"/Paie__2027-01-02__10-15.ghbak"_s;
    if (bytes >= 0) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(QByteArray(bytes, 'x')), bytes);
    }
    QCOMPARE(DatabaseBackup::doneText(file),
             u"Sauvegarde terminée : Paie__2027-01-02__10-15.ghbak\nDossier : %1\nTaille : %2"_s.arg(folder,
                                                                                                     size));
}

void TestBackup::backupFromTheUserEndsWithItsMessage_data()
{
    QTest::addColumn<bool>("forced");
    QTest::addColumn<QString>("name");
    QTest::newRow("Sauvegarde") << false << u"Paie mars"_s;
    QTest::newRow("Archiver et Quiter") << true << u"ARCHIVE"_s;
}

void TestBackup::backupFromTheUserEndsWithItsMessage()
{
    QFETCH(bool, forced);
    QFETCH(QString, name);
    DatabaseBackup backup(*m_data);
    backup.now = [] { return Moment; };
    m_prompt.textAnswers = {name};
    const BackupOutcome outcome = forced ? backup.Sauvgarger_Base_FB_Force() : backup.Sauvgarger_Base_FB();
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    const QString fileName = name + u"__2025-03-31__23-59.zip"_s;
    const QFileInfo zip(m_data->folder().archiveFolder() + fileName);
    QVERIFY(zip.size() > 1024); // a real gbak backup, packed
    const QString folder = QDir::cleanPath(m_data->folder().archiveFolder());
    QCOMPARE(m_prompt.shown.last(), u"message: Sauvegarde terminée : %1\nDossier : %2\nTaille : %3"_s.arg(
                                        fileName, folder, DatabaseBackup::sizeText(zip.size())));
    QVERIFY(QRegularExpression(u"Taille : [0-9]+,[0-9] (Ko|Mo)$"_s).match(m_prompt.shown.last()).hasMatch());
    QCOMPARE(m_prompt.shown.size(), forced ? 1 : 2);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
