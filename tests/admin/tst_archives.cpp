#include "admin/ArchiveList.h"
#include "admin/ArchiveSession.h"
#include "admin/DatabaseBackup.h"
#include "data/TData1.h"
#include "platform/PosixPlatform.h"
#include "tests/support/RecordingSqlServer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TsqlCheck.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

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

// The working file as the disk holds it (the tests run as root, so the server's file reads).
QByteArray checksum(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Runs jobs inline, first calling `atStart` (the shared connection is closed by then).
class WatchingJobHost : public InlineJobHost
{
public:
    std::function<void()> atStart;
    bool run(const JobOptions& options, const JobWork& work, QString* error) override
    {
        if (atStart)
            atStart();
        return InlineJobHost::run(options, work, error);
    }
};

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

QDateTime at(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

} // namespace

// Archive lists and the opening of archives: a copy per user on the real Firebird server,
// the working database left as it was; SQL Server through a recorder.
class TestArchives : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsArchiveNames_data();
    void readsArchiveNames();
    void listsNewestFirstWithBadNamesMarked();
    void emptyOrMissingFolderListsNothing();
    void linkLeadingOutOfTheFolderIsMarked();
    void openedArchiveShowsOldRowsAndWorkingDatabaseStays();
    void secondOpeningReplacesTheCopy();
    void failedOpeningChangesNothing_data();
    void failedOpeningChangesNothing();
    void sqlServerArchiveIsRestoredAsTheUsersCopy_data();
    void sqlServerArchiveIsRestoredAsTheUsersCopy();
    void sqlServerRestoreRefusedChangesNothing();

private:
    void connect(TData1& data) { QVERIFY(data.connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr)); }
    QString archiveFolder() const { return m_data->folder().archiveFolder(); }
    QString copyFile() const { return m_db->folder() + u"/KOVA_ZEVIZEDEZ_admin.FDB"_s; }
    int staffCount() { return scalar(m_data->C1(), u"SELECT COUNT(*) FROM EFFECTIF"_s).toInt(); }
    QString backup(const QString& name, const QDateTime& when);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<PosixPlatform> m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
};

void TestArchives::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_platform = std::make_unique<PosixPlatform>();
    m_prompt = ScriptedPrompt();
    m_data = std::make_unique<TData1>(m_db->settings(), *m_platform, m_prompt, ProgramFolder(m_db->folder()));
    connect(*m_data);
    QCOMPARE(m_data->UTILISATEUR().value(u"UTILISATEUR"_s).toString(), u"admin"_s);
}

void TestArchives::cleanup()
{
    m_data.reset();
    m_db.reset();
}

QString TestArchives::backup(const QString& name, const QDateTime& when)
{
    DatabaseBackup backup(*m_data);
    backup.now = [when] { return when; };
    const BackupOutcome made = backup.backupFirebird(name);
    return made.ok ? QFileInfo(made.file).completeBaseName() : QString();
}

void TestArchives::readsArchiveNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<bool>("opens");
    const QString zip = FirebirdArchivePattern;
    QTest::newRow("archive") << u"ARCHIVE__2025-03-07__09-05.zip"_s << zip << u"ARCHIVE"_s
                             << u"ARCHIVE__2025-03-07__09-05"_s << at(2025, 3, 7, 9, 5) << true;
    QTest::newRow("blank and accents")
        << u"Paie mars é__2025-03-31__23-59.zip"_s << zip << u"Paie mars é"_s
        << u"Paie mars é__2025-03-31__23-59"_s << at(2025, 3, 31, 23, 59) << true;
    QTest::newRow("underscores in the label") << u"a__b__2026-01-01__00-00.zip"_s << zip << u"a__b"_s
                                              << u"a__b__2026-01-01__00-00"_s << at(2026, 1, 1, 0, 0) << true;
    QTest::newRow("empty label") << u"__2025-06-01__12-00.zip"_s << zip << QString()
                                 << u"__2025-06-01__12-00"_s << at(2025, 6, 1, 12, 0) << true;
    QTest::newRow("capital extension") << u"X__2025-06-01__12-00.ZIP"_s << zip << u"X"_s
                                       << u"X__2025-06-01__12-00"_s << at(2025, 6, 1, 12, 0) << true;
    QTest::newRow("empty database") << u"VIDE.zip"_s << zip << u"BASE VIDE"_s << u"VIDE"_s
                                    << at(2000, 1, 1, 0, 0) << true;
    QTest::newRow("a backup named VIDEO") << u"VIDEO__2025-02-02__08-00.zip"_s << zip << u"VIDEO"_s
                                          << u"VIDEO__2025-02-02__08-00"_s << at(2025, 2, 2, 8, 0) << true;
    QTest::newRow("sql server") << u"ARCHIVE__2025-03-07__09-05.ghbak"_s << SqlServerArchivePattern
                                << u"ARCHIVE"_s << u"ARCHIVE__2025-03-07__09-05"_s << at(2025, 3, 7, 9, 5)
                                << true;
    QTest::newRow("no stamp") << u"notes.zip"_s << zip << u"notes"_s << u"notes"_s << QDateTime() << false;
    QTest::newRow("month 13") << u"a__2025-13-01__10-00.zip"_s << zip << u"a__2025-13-01__10-00"_s
                              << u"a__2025-13-01__10-00"_s << QDateTime() << false;
    QTest::newRow("30 February") << u"a__2025-02-30__10-00.zip"_s << zip << u"a__2025-02-30__10-00"_s
                                 << u"a__2025-02-30__10-00"_s << QDateTime() << false;
    QTest::newRow("hour 24") << u"a__2025-03-07__24-00.zip"_s << zip << u"a__2025-03-07__24-00"_s
                             << u"a__2025-03-07__24-00"_s << QDateTime() << false;
    QTest::newRow("seconds") << u"a__2025-03-07__09-05-10.zip"_s << zip << u"a__2025-03-07__09-05-10"_s
                             << u"a__2025-03-07__09-05-10"_s << QDateTime() << false;
    QTest::newRow("only the stamp's tail")
        << u"5-10.zip"_s << zip << u"5-10"_s << u"5-10"_s << QDateTime() << false;
    QTest::newRow("bare extension") << u".zip"_s << zip << u".zip"_s << u".zip"_s << QDateTime() << false;
}

void TestArchives::readsArchiveNames()
{
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(QDateTime, when);
    QFETCH(bool, opens);
    const ArchiveEntry entry = readArchiveName(file, pattern);
    QCOMPARE(entry.Archive, label);
    QCOMPARE(entry.Name, name);
    QCOMPARE(entry.Date_Heur, when);
    QCOMPARE(entry.canOpen(), opens);
    if (!opens)
        QVERIFY2(entry.problem.contains(file), qPrintable(entry.problem));
}

void TestArchives::listsNewestFirstWithBadNamesMarked()
{
    QTemporaryDir dir;
    for (const char* name : {"ARCHIVE__2025-03-07__09-05.zip", "Paie__2025-04-01__18-30.zip", "VIDE.zip",
                             "notes.zip", "autre.nbk"})
        QVERIFY(touch(dir.filePath(QString::fromUtf8(name))));
    QVERIFY(QDir(dir.path()).mkdir(u"vieux.zip"_s));

    QList<ArchiveEntry> entries;
    QString error;
    QVERIFY(listArchives(dir.path() + u'/', FirebirdArchivePattern, &entries, &error));
    ArchiveListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setEntries(entries);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"Date Heur"_s);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"Archives"_s);
    const QStringList expected{u"01/04/2025 18:30|Paie"_s, u"07/03/2025 09:05|ARCHIVE"_s,
                               u"01/01/2000 00:00|BASE VIDE"_s, u"|⚠ notes.zip (nom non reconnu)"_s,
                               u"|⚠ vieux.zip (dossier)"_s};
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.index(row, 0).data().toString() + u'|' + model.index(row, 1).data().toString(),
                 expected[row]);
    QCOMPARE(model.index(0, 0).data(ArchiveListModel::NameRole).toString(), u"Paie__2025-04-01__18-30"_s);
    QVERIFY(model.index(3, 1)
                .data(ArchiveListModel::ProblemRole)
                .toString()
                .contains(u"nom__aaaa-mm-jj__hh-mm"_s));
    QVERIFY(!model.index(4, 1).data(ArchiveListModel::ProblemRole).toString().isEmpty());
}

void TestArchives::linkLeadingOutOfTheFolderIsMarked()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(touch(dir.filePath(u"Paie__2025-04-01__18-30.zip"_s)));
    QVERIFY(touch(elsewhere.filePath(u"EVIL__2027-01-02__09-00.zip"_s)));
    QVERIFY(QFile::link(elsewhere.filePath(u"EVIL__2027-01-02__09-00.zip"_s),
                        dir.filePath(u"LIEN__2027-01-02__09-00.zip"_s)));
    // A link that stays inside the folder is an archive like its target.
    QVERIFY(QFile::link(u"Paie__2025-04-01__18-30.zip"_s, dir.filePath(u"Copie__2025-04-02__08-00.zip"_s)));
    QList<ArchiveEntry> entries;
    QString error;
    QVERIFY(listArchives(dir.path() + u'/', FirebirdArchivePattern, &entries, &error));
    ArchiveListModel model;
    model.setEntries(entries);
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, 1).data().toString();
    QCOMPARE(rows, (QStringList{u"Copie"_s, u"Paie"_s,
                                u"⚠ LIEN__2027-01-02__09-00.zip (hors du dossier des archives)"_s}));
    QVERIFY(model.index(2, 1)
                .data(ArchiveListModel::ProblemRole)
                .toString()
                .contains(u"n'est pas un fichier du dossier des archives"_s));
}

void TestArchives::emptyOrMissingFolderListsNothing()
{
    QTemporaryDir dir;
    QList<ArchiveEntry> entries{ArchiveEntry{}};
    QString error;
    QVERIFY(listArchives(dir.path() + u'/', FirebirdArchivePattern, &entries, &error));
    QVERIFY(entries.isEmpty());
    QVERIFY(listArchives(dir.path() + u"/absent/"_s, SqlServerArchivePattern, &entries, &error));
    QVERIFY(entries.isEmpty());
}

void TestArchives::openedArchiveShowsOldRowsAndWorkingDatabaseStays()
{
    QVERIFY(
        exec(m_data->C1(),
             u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE) VALUES ('0001', 'ANCIEN', 'Ali', 0)"_s));
    const QString name = backup(u"Paie mars"_s, at(2025, 3, 31, 23, 59));
    QCOMPARE(name, u"Paie mars__2025-03-31__23-59"_s);
    QVERIFY(exec(
        m_data->C1(),
        u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE) VALUES ('0002', 'NOUVEAU', 'Nadia', 0)"_s));
    QCOMPARE(staffCount(), 2);
    // The server writes the header page of a file at every attach and detach: the file is
    // read once the working database has been detached, when the restore starts, and again
    // while the copy is open.
    QByteArray before;
    WatchingJobHost jobs;
    jobs.atStart = [&] {
        if (before.isEmpty() && !m_data->isConnected())
            before = checksum(m_db->file());
    };
    m_data->setJobHost(&jobs);

    ArchiveSession session(*m_data);
    QStringList asked;
    session.chooseArchive = [&](const QString& folder, const QString& pattern) -> std::optional<QString> {
        asked << folder << pattern;
        return name;
    };
    const BackupOutcome opened = session.Restore_base_FB_Archive();
    QVERIFY2(opened.ok, qPrintable(opened.message));
    QVERIFY(!before.isEmpty());
    QCOMPARE(asked, (QStringList{archiveFolder(), u"*.zip"_s}));
    QCOMPARE(opened.file, copyFile());
    QCOMPARE(m_data->databaseName(), copyFile());
    QVERIFY(session.isOpen());
    QCOMPARE(session.bannerText(), u" Archive ---> "_s + archiveFolder() + name);
    QCOMPARE(staffCount(), 1);
    QCOMPARE(scalar(m_data->C1(), u"SELECT NOM FROM EFFECTIF"_s).toString(), u"ANCIEN"_s);
    // The working file is closed now and byte for byte what it was.
    QCOMPARE(checksum(m_db->file()), before);
    QCOMPARE(QDir(archiveFolder()).entryList({u"*.nbk"_s}, QDir::Files), QStringList());

    // Changes made in archive mode go to the copy.
    QVERIFY(exec(m_data->C1(), u"DELETE FROM EFFECTIF"_s));
    QCOMPARE(checksum(m_db->file()), before);

    const BackupOutcome back = session.returnToWorkingDatabase();
    QVERIFY2(back.ok, qPrintable(back.message));
    QVERIFY(!session.isOpen());
    QCOMPARE(session.bannerText(), QString());
    QCOMPARE(m_data->databaseName(), m_db->file());
    QCOMPARE(m_data->UTILISATEUR().value(u"UTILISATEUR"_s).toString(), u"admin"_s);
    QCOMPARE(staffCount(), 2);
    QVERIFY(m_prompt.shown.isEmpty());
    m_data->setJobHost(nullptr);
}

void TestArchives::secondOpeningReplacesTheCopy()
{
    const QString first = backup(u"PREMIER"_s, at(2025, 1, 31, 18, 0));
    QVERIFY(exec(m_data->C1(),
                 u"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES ('2025-07-05', 'Indépendance')"_s));
    const QString second = backup(u"SECOND"_s, at(2025, 2, 28, 18, 0));
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    ArchiveSession session(*m_data);
    QVERIFY(session.openFirebirdArchive(archiveFolder(), first).ok);
    QCOMPARE(scalar(m_data->C1(), u"SELECT COUNT(*) FROM JOURS_FERIES"_s).toInt(), 0);
    // A second archive, opened from archive mode, replaces the same user's copy.
    const BackupOutcome again = session.openFirebirdArchive(archiveFolder(), second);
    QVERIFY2(again.ok, qPrintable(again.message));
    QCOMPARE(again.file, copyFile());
    QCOMPARE(scalar(m_data->C1(), u"SELECT COUNT(*) FROM JOURS_FERIES"_s).toInt(), 1);
    QCOMPARE(QDir(m_db->folder()).entryList({u"*.FDB*"_s}, QDir::Files),
             (QStringList{u"KOVA_ZEVIZEDEZ.FDB"_s, u"KOVA_ZEVIZEDEZ_admin.FDB"_s}));
    // The way back leads to the working database, not to the first copy.
    QVERIFY(session.returnToWorkingDatabase().ok);
    QCOMPARE(m_data->databaseName(), m_db->file());
}

void TestArchives::failedOpeningChangesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("another password") << u"password"_s << u"mot de passe de l'archive incorrect"_s;
    QTest::newRow("cut short") << u"truncated"_s << u"Décompression de l'archive : "_s;
    QTest::newRow("badly named") << u"name"_s << u"n'est pas un nom d'archive"_s;
    QTest::newRow("no gbak") << u"gbak"_s << u"Install FireBird"_s;
    QTest::newRow("climbs out") << u"climb"_s << u"contient un séparateur de dossier"_s;
    QTest::newRow("link out of the folder") << u"link"_s << u"n'est pas un fichier du dossier des archives"_s;
}

void TestArchives::failedOpeningChangesNothing()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QString name = backup(u"BON"_s, at(2025, 5, 5, 10, 0));
    QVERIFY(!name.isEmpty());
    const QString zip = archiveFolder() + name + u".zip"_s;
    QTemporaryDir empty;
    PosixPlatform::Options options;
    if (fault == u"password") {
        Settings other = m_db->settings();
        other.archivePassword = u"Zz999999999"_s;
        TData1 foreign(other, *m_platform, m_prompt, ProgramFolder(m_db->folder()));
        connect(foreign);
        DatabaseBackup packer(foreign);
        packer.now = [] { return at(2025, 5, 6, 10, 0); };
        const BackupOutcome made = packer.backupFirebird(u"ETRANGER"_s);
        QVERIFY(made.ok);
        name = QFileInfo(made.file).completeBaseName();
    } else if (fault == u"truncated") {
        QVERIFY(QFile::resize(zip, QFileInfo(zip).size() / 2));
    } else if (fault == u"name") {
        QVERIFY(QFile::rename(zip, archiveFolder() + u"sans date.zip"_s));
        name = u"sans date"_s;
    } else if (fault == u"climb") {
        QVERIFY(QFile::copy(zip, empty.filePath(u"EVIL__2027-01-02__09-00.zip"_s)));
        name = u"../../"_s + QDir(empty.path()).dirName() + u"/EVIL__2027-01-02__09-00"_s;
    } else if (fault == u"link") {
        QVERIFY(QFile::copy(zip, empty.filePath(u"EVIL__2027-01-02__09-00.zip"_s)));
        QVERIFY(QFile::link(empty.filePath(u"EVIL__2027-01-02__09-00.zip"_s),
                            archiveFolder() + u"LIEN__2027-01-02__09-00.zip"_s));
        name = u"LIEN__2027-01-02__09-00"_s;
    } else {
        options.firebirdRoot = empty.path();
    }
    QVERIFY(exec(m_data->C1(),
                 u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT) VALUES ('01', '127.0.0.9', 4370)"_s));
    const QStringList files = QDir(archiveFolder()).entryList(QDir::Files);

    PosixPlatform platform(options);
    TData1 data(m_db->settings(), platform, m_prompt, ProgramFolder(m_db->folder()));
    connect(data);
    m_data->closeConnection();
    ArchiveSession session(data);
    session.chooseArchive = [&](const QString&, const QString&) -> std::optional<QString> { return name; };
    const BackupOutcome opened = session.Restore_base_FB_Archive();
    QVERIFY(!opened.ok);
    QVERIFY2(opened.message.contains(message), qPrintable(opened.message));
    QCOMPARE(m_prompt.shown, QStringList{u"error: "_s + opened.message});
    QVERIFY(!opened.message.contains(m_db->settings().archivePassword));

    QVERIFY(!session.isOpen());
    QVERIFY(data.isConnected());
    QCOMPARE(data.databaseName(), m_db->file());
    QCOMPARE(scalar(data.C1(), u"SELECT COUNT(*) FROM POINTEUS"_s).toInt(), 1);
    QVERIFY(!QFileInfo::exists(copyFile()));
    QCOMPARE(QDir(archiveFolder()).entryList(QDir::Files), files);
}

void TestArchives::sqlServerArchiveIsRestoredAsTheUsersCopy_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("procedure");
    QTest::newRow("2014") << u"Microsoft SQL Server 2014 (SP3) - 12.0.6024.0"_s << u"Restore_base"_s;
    QTest::newRow("2019") << u"Microsoft SQL Server 2019 (RTM) - 15.0.2000.5"_s << u"Restore_base_2016"_s;
}

void TestArchives::sqlServerArchiveIsRestoredAsTheUsersCopy()
{
    QFETCH(QString, version);
    QFETCH(QString, procedure);
    RecordingSqlServer server;
    server.answer = [&](const QString& sql, const QVariantList&, SqlRows* rows, QString*) {
        if (sql.contains(u"@@VERSION"_s))
            rows->append(QVariantList{version});
        return true;
    };
    ArchiveSession session(*m_data);
    session.sqlServer = &server;
    QStringList reconnects;
    session.connectSqlServer = [&](const QString& host, const QString& base, DbError*) {
        reconnects << host + u'/' + base;
        return true;
    };
    const QString folder = u"D:\\KOVA_POINTAGE\\ARCHIVE\\KOVA_ZEVIZEDEZ\\"_s;
    const BackupOutcome opened = session.openSqlServerArchive(folder, u"O'Brien ]x__2025-03-07__09-05"_s);
    QVERIFY2(opened.ok, qPrintable(opened.message));

    const QString copy = m_db->file() + u"_Restor_admin"_s;
    const QString file = folder + u"O'Brien ]x__2025-03-07__09-05.ghbak"_s;
    QCOMPARE(server.connections,
             (QStringList{u"open 127.0.0.1/%1 as %2"_s.arg(m_db->file(), m_db->settings().sqlServerUser),
                          u"close"_s}));
    QCOMPARE(server.texts(), (QStringList{u"SELECT @@VERSION AS 'SQL Server Version';"_s,
                                          u"EXEC dbo.%1 @Base = ?, @From_File = ?"_s.arg(procedure)}));
    QCOMPARE(server.statements.at(1).values, (QVariantList{copy, file}));
    QCOMPARE(reconnects, QStringList{u"127.0.0.1/"_s + copy});
    QCOMPARE(session.bannerText(), u" Archive ---> "_s + file);
    QVERIFY(session.isOpen());
    QString output;
    QVERIFY2(checkSqlServerTexts(server.namedTexts(u"restore"_s), &output), qPrintable(output));
}

void TestArchives::sqlServerRestoreRefusedChangesNothing()
{
    RecordingSqlServer server;
    server.answer = [](const QString& sql, const QVariantList&, SqlRows* rows, QString* error) {
        if (sql.contains(u"@@VERSION"_s)) {
            rows->append(QVariantList{u"Microsoft SQL Server 2022 (RTM)"_s});
            return true;
        }
        *error = u"Cannot open backup device. Operating system error 2."_s;
        return false;
    };
    ArchiveSession session(*m_data);
    session.sqlServer = &server;
    int reconnects = 0;
    session.connectSqlServer = [&](const QString&, const QString&, DbError*) { return ++reconnects > 0; };
    session.chooseArchive = [](const QString&, const QString& pattern) -> std::optional<QString> {
        return pattern == u"*.ghbak" ? std::optional<QString>(u"ARCHIVE__2025-03-07__09-05"_s) : std::nullopt;
    };
    const BackupOutcome opened = session.Restore_base_MSSQL();
    QVERIFY(!opened.ok);
    QCOMPARE(
        m_prompt.shown,
        QStringList{
            u"error: Restauration de l'archive : Cannot open backup device. Operating system error 2."_s});
    QCOMPARE(reconnects, 0);
    QVERIFY(!session.isOpen());
    QVERIFY(m_data->isConnected());
    QCOMPARE(m_data->databaseName(), m_db->file());
    QVERIFY(!server.passwords.isEmpty());
    for (const QString& shown : m_prompt.shown)
        QVERIFY(!shown.contains(server.passwords.first()));
}

QTEST_GUILESS_MAIN(TestArchives)
#include "tst_archives.moc"
