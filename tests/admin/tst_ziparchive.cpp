#include "admin/ZipArchive.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

// Passwords of these tests only, never a setting of the machine.
const QString Password = u"Zip7Test001"_s;
const QString OtherPassword = u"Zip7Test002"_s;

const QString SevenZip = u"/usr/bin/7z"_s;

QByteArray content()
{
    QByteArray bytes;
    for (quint32 i = 0; i < 300000; ++i)
        bytes += char('A' + (i * 7919u) % 53u);
    return bytes;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 7-Zip with the password typed on its standard input, as a user would.
int sevenZip(const QStringList& arguments, const QString& password, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(SevenZip, arguments);
    if (!process.waitForStarted())
        return -1;
    process.write(password.toUtf8() + '\n');
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = process.readAll();
    return process.exitCode();
}

// An unencrypted zip whose entries carry the given names, written by libzip directly.
bool writeRawZip(const QString& zipFile, const QStringList& names)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const QString& name : names) {
        static const char text[] = "payload";
        zip_source_t* source = zip_source_buffer(archive, text, sizeof text - 1, 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

} // namespace

// The program's own zips: AES-256, readable by 7-Zip with the same password only, and
// read back without leaving anything behind or outside their folder.
class TestZipArchive : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void packedArchivesAreAesThat7ZipOpens();
    void readsWhat7ZipPacked();
    void repackingReplacesTheEntry();
    void failedExtractionLeavesNothing_data();
    void failedExtractionLeavesNothing();
    void extractAllStaysInsideItsFolder_data();
    void extractAllStaysInsideItsFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const { return m_dir->filePath(name); }
};

void TestZipArchive::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(zip::canEncrypt());
}

void TestZipArchive::packedArchivesAreAesThat7ZipOpens()
{
    QVERIFY(write(path(u"Paie mars.nbk"_s), content()));
    QString error;
    QVERIFY2(zip::packFile(path(u"a.zip"_s), path(u"Paie mars.nbk"_s), Password, &error), qPrintable(error));

    QByteArray listing;
    QCOMPARE(sevenZip({u"l"_s, u"-slt"_s, path(u"a.zip"_s)}, {}, &listing), 0);
    QVERIFY2(listing.contains("Path = Paie mars.nbk"), listing.constData());
    QVERIFY2(listing.contains("Method = AES-256"), listing.constData());
    QCOMPARE(sevenZip({u"t"_s, path(u"a.zip"_s)}, OtherPassword), 2);
    QVERIFY(QDir().mkpath(path(u"out"_s)));
    QCOMPARE(sevenZip({u"x"_s, u"-o"_s + path(u"out"_s), u"-y"_s, path(u"a.zip"_s)}, Password), 0);
    QCOMPARE(read(path(u"out/Paie mars.nbk"_s)), content());
}

void TestZipArchive::readsWhat7ZipPacked()
{
    QVERIFY(write(path(u"VIDE.nbk"_s), content()));
    QCOMPARE(sevenZip({u"a"_s, u"-tzip"_s, u"-mem=AES256"_s, u"-p"_s + Password, path(u"v.zip"_s),
                       path(u"VIDE.nbk"_s)},
                      {}),
             0);
    QString error;
    QVERIFY2(zip::extractEntry(path(u"v.zip"_s), u"VIDE.nbk"_s, path(u"back.nbk"_s), Password, &error),
             qPrintable(error));
    QCOMPARE(read(path(u"back.nbk"_s)), content());
    QCOMPARE(QFileInfo(path(u"back.nbk"_s)).permissions() & 0x0FFF, QFile::ReadUser | QFile::WriteUser);
    QVERIFY(!zip::extractEntry(path(u"v.zip"_s), u"VIDE.nbk"_s, path(u"other.nbk"_s), OtherPassword, &error));
    QVERIFY2(error.contains(u"mot de passe"_s), qPrintable(error));
    QVERIFY(!QFile::exists(path(u"other.nbk"_s)));
}

void TestZipArchive::repackingReplacesTheEntry()
{
    // Packing into an existing archive replaces its entry of that name, as "7z a" does.
    QVERIFY(write(path(u"x.nbk"_s), "first"));
    QString error;
    QVERIFY(zip::packFile(path(u"x.zip"_s), path(u"x.nbk"_s), Password, &error));
    QVERIFY(write(path(u"x.nbk"_s), "second"));
    QVERIFY(zip::packFile(path(u"x.zip"_s), path(u"x.nbk"_s), Password, &error));
    QVERIFY(zip::extractEntry(path(u"x.zip"_s), u"x.nbk"_s, path(u"y.nbk"_s), Password, &error));
    QCOMPARE(read(path(u"y.nbk"_s)), QByteArray("second"));
}

void TestZipArchive::failedExtractionLeavesNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("other password") << u"password"_s << u"mot de passe de l'archive incorrect"_s;
    QTest::newRow("entry missing") << u"entry"_s << u"l'archive ne contient pas autre.nbk"_s;
    QTest::newRow("not a zip") << u"garbage"_s << u"n'est pas une archive zip"_s;
    QTest::newRow("cut short") << u"truncate"_s << u"a.zip : "_s;
}

void TestZipArchive::failedExtractionLeavesNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    QVERIFY(write(path(u"a.nbk"_s), content()));
    QString error;
    QVERIFY(zip::packFile(path(u"a.zip"_s), path(u"a.nbk"_s), Password, &error));
    QString entry = u"a.nbk"_s;
    QString password = Password;
    if (damage == u"password")
        password = OtherPassword;
    else if (damage == u"entry")
        entry = u"autre.nbk"_s;
    else if (damage == u"garbage")
        QVERIFY(write(path(u"a.zip"_s), QByteArray(4096, '\x5a')));
    else
        QVERIFY(QFile::resize(path(u"a.zip"_s), QFileInfo(path(u"a.zip"_s)).size() / 2));

    QVERIFY(!zip::extractEntry(path(u"a.zip"_s), entry, path(u"out.nbk"_s), password, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(!error.contains(Password) && !error.contains(OtherPassword));
    QVERIFY(!QFile::exists(path(u"out.nbk"_s)));
}

void TestZipArchive::extractAllStaysInsideItsFolder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("component folder")
        << QStringList{u"zkemkeeper/"_s, u"zkemkeeper/Register_SDK_x86.bat"_s} << true;
    QTest::newRow("climbs out") << QStringList{u"../evil.bat"_s} << false;
    QTest::newRow("climbs out later") << QStringList{u"ok.txt"_s, u"a/../../evil.bat"_s} << false;
    QTest::newRow("absolute") << QStringList{u"/tmp/evil.bat"_s} << false;
    QTest::newRow("backslashes") << QStringList{u"..\\evil.bat"_s} << false;
    QTest::newRow("drive") << QStringList{u"C:evil.bat"_s} << false;
}

void TestZipArchive::extractAllStaysInsideItsFolder()
{
    QFETCH(QStringList, names);
    QFETCH(bool, accepted);
    QVERIFY(QDir().mkpath(path(u"inside/folder"_s)));
    QVERIFY(writeRawZip(path(u"c.zip"_s), names));
    QString error;
    QCOMPARE(zip::extractAll(path(u"c.zip"_s), path(u"inside/folder"_s), Password, &error), accepted);
    QVERIFY(!QFile::exists(path(u"inside/evil.bat"_s)));
    QVERIFY(!QFile::exists(path(u"evil.bat"_s)));
    QVERIFY(!QFile::exists(u"/tmp/evil.bat"_s));
    if (accepted)
        QCOMPARE(read(path(u"inside/folder/zkemkeeper/Register_SDK_x86.bat"_s)), QByteArray("payload"));
    else
        QVERIFY2(error.contains(u"nom refusé"_s), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
