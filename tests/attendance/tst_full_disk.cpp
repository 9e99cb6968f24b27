// A full disk is named as such: an import into a database whose disk fills up (a small
// tmpfs mounted by the test, the database copied onto it) says the database's disk is
// full, not that the file is bad; the words of the server and of the file APIs are
// recognised in one place.
#include "data/Sql.h"
#include "tests/support/BatchRun.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int ImportTimeoutMs = 300000;

// A tmpfs of `bytes` at `folder`, owned by the database server's user; unmounted
// (lazily when the server still holds a file) when it goes.
class SmallDisk
{
public:
    SmallDisk(const QString& folder, qint64 bytes) : m_folder(folder)
    {
        const QByteArray path = QFile::encodeName(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0770";
        if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
        if (const struct passwd* server = ::getpwnam("firebird"))
            m_ownerOk = ::chown(path.constData(), server->pw_uid, server->pw_gid) == 0;
        else
            m_ownerOk = true;
    }
    ~SmallDisk()
    {
        if (m_mounted && ::umount2(QFile::encodeName(m_folder).constData(), 0) != 0)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted && m_ownerOk; }
    QString error() const { return m_error; }

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_ownerOk = false;
    QString m_error;
};

// The Firebird server's own words, captured once on a full tmpfs.
const QString FirebirdDiskFull =
    u"I/O error during \"write\" operation for file \"/srv/kova/KOVA_ZEVIZEDEZ.FDB\"\n"
    "-Error while trying to write to file\n-No space left on device"_s;

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void recognisesAFullDisk_data();
    void recognisesAFullDisk();
    void fileOnAFullFolder_data();
    void fileOnAFullFolder();
    void importOnAFullDatabaseDisk_data();
    void importOnAFullDatabaseDisk();
    void exportOnAFullFolder();
};

void TestFullDisk::recognisesAFullDisk_data()
{
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("message");
    QTest::newRow("Firebird, the database file named")
        << FirebirdDiskFull << u"Le disque de la base de données est plein (/srv/kova/KOVA_ZEVIZEDEZ.FDB)"_s;
    QTest::newRow("quota exceeded")
        << u"Error while trying to write to file\nDisk quota exceeded"_s
        << u"Le disque de la base de données est plein (Error while trying to write to "
           "file Disk quota exceeded)"_s;
    QTest::newRow("Windows words")
        << u"There is not enough space on the disk."_s
        << u"Le disque de la base de données est plein (There is not enough space on "
           "the disk.)"_s;
    QTest::newRow("another write error is not a full disk")
        << u"I/O error during \"write\" operation for file \"/srv/K.FDB\"\n-Permission denied"_s << QString();
    QTest::newRow("a key violation is not a full disk")
        << u"violation of PRIMARY or UNIQUE KEY constraint \"PK_POINTAGE\""_s << QString();
}

void TestFullDisk::recognisesAFullDisk()
{
    QFETCH(QString, driverText);
    QFETCH(QString, message);
    const DbError error{driverText, u"INSERT INTO POINTAGE"_s, u"test"_s};
    QCOMPARE(error.isDiskFull(), !message.isEmpty());
    QCOMPARE(error.diskFullMessage(), message);
}

void TestFullDisk::fileOnAFullFolder_data()
{
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<QString>("message");
    QTest::newRow("ENOSPC")
        << u"No space left on device"_s
        << u"Le disque du dossier /srv/export est plein : staff.xlsx n'a pas pu être écrit"_s;
    QTest::newRow("another reason") << u"Permission denied"_s << u"autre"_s;
}

void TestFullDisk::fileOnAFullFolder()
{
    QFETCH(QString, systemText);
    QFETCH(QString, message);
    QCOMPARE(fileWriteFailure(u"/srv/export/staff.xlsx"_s, systemText, u"autre"_s), message);
}

void TestFullDisk::importOnAFullDatabaseDisk_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("lines");
    QStringList punches{u"MATRICULE;TEMPS"_s};
    for (int i = 0; i < 60000; ++i)
        punches << u"E%1;%2"_s.arg(i % 500).arg(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC)
                                                    .addSecs(qint64(i) * 61)
                                                    .toString(u"dd/MM/yyyy HH:mm:ss"_s));
    QStringList staff{u"POINTEUSE;ETAB;DEP;MATRICULE;NOM;PRENOM"_s};
    for (int i = 0; i < 20000; ++i)
        staff << u"P1;Établissement %1;Département %1;M%1;nom de famille %1;prénom %1"_s.arg(i);
    QTest::newRow("import-punches") << u"import-punches"_s << u"les pointages n'ont pas pu être enregistrés"_s
                                    << punches;
    QTest::newRow("import-staff") << u"import-staff"_s << u"l'effectif n'a pas pu être enregistré"_s << staff;
}

void TestFullDisk::importOnAFullDatabaseDisk()
{
    QFETCH(QString, command);
    QFETCH(QString, heading);
    QFETCH(QStringList, lines);
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root");
    TestDatabase source;
    QVERIFY2(source.isValid(), qPrintable(source.error()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(openToDatabaseServer(dir.path()));
    const QString disk = dir.filePath(u"disk"_s);
    QVERIFY(QDir().mkpath(disk));
    // The database with a little room to spare.
    const qint64 size = QFileInfo(source.file()).size();
    SmallDisk mounted(disk, (size + 768 * 1024 + 4095) / 4096 * 4096);
    QVERIFY2(mounted.isMounted(), qPrintable(mounted.error()));
    const QString database = disk + u"/KOVA_ZEVIZEDEZ.FDB"_s;
    QVERIFY(QFile::copy(source.file(), database));
    if (const struct passwd* server = ::getpwnam("firebird"))
        QVERIFY(::chown(QFile::encodeName(database).constData(), server->pw_uid, server->pw_gid) == 0);
    QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::WriteGroup));
    const QString file = dir.filePath(u"entree.csv"_s);
    QVERIFY(writeCsv(file, lines));

    const BatchRun run =
        runKovaBatch({command, file, u"--database"_s, u"127.0.0.1:"_s + database}, ImportTimeoutMs);
    const QString all = run.out + run.err;
    QVERIFY2(run.code == 1, qPrintable(u"%1\n%2"_s.arg(run.code).arg(all)));
    QVERIFY2(all.contains(u"Le disque de la base de données est plein (%1) : %2"_s.arg(database, heading)),
             qPrintable(all));
    QVERIFY2(!all.contains(u"ERREUR DE FICHIER"_s), qPrintable(all));
    QVERIFY2(!all.contains(u"la base a refusé"_s), qPrintable(all));
}

// libxlsxwriter loses the system's reason: the folder's lack of room names it instead.
void TestFullDisk::exportOnAFullFolder()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root");
    TestDatabase source;
    QVERIFY2(source.isValid(), qPrintable(source.error()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString disk = dir.filePath(u"disk"_s);
    QVERIFY(QDir().mkpath(disk));
    SmallDisk mounted(disk, 64 * 1024);
    QVERIFY2(mounted.isMounted(), qPrintable(mounted.error()));
    QFile filler(disk + u"/filler"_s);
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    const QString file = disk + u"/effectif.xlsx"_s;
    QCOMPARE(fileWriteFailure(file, u"le classeur n'a pas pu être écrit"_s, u"autre"_s),
             u"Le disque du dossier %1 est plein : effectif.xlsx n'a pas pu être écrit"_s.arg(disk));

    const BatchRun run =
        runKovaBatch({u"export"_s, u"staff"_s, file, u"--database"_s, u"127.0.0.1:"_s + source.file()});
    const QString all = run.out + run.err;
    QVERIFY2(run.code == 1, qPrintable(u"%1\n%2"_s.arg(run.code).arg(all)));
    QVERIFY2(all.contains(u"Le disque du dossier %1 est plein"_s.arg(disk)), qPrintable(all));
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
