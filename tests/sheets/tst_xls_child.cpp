#include "sheets/read/SheetReader.h"
#include "sheets/read/XlsReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace kova::sheets;
using namespace Qt::StringLiterals;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

QString dataFile(const QString& name)
{
    return qEnvironmentVariable("KOVA_TEST_DATA") + u"/sheets/"_s + name;
}

} // namespace

// The XLS reader runs FreeXL in a child process: every way the child can fail refuses the file
// with a message naming it, and the test process lives on.
class TestXlsChild : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusesCraftedFile_data();
    void refusesCraftedFile();
    void refusesMisbehavingChild_data();
    void refusesMisbehavingChild();
    void childRunsUnderItsLimits();
    void wideSheetNeedsItsMemory_data();
    void wideSheetNeedsItsMemory();

private:
    QTemporaryDir m_dir;
};

void TestXlsChild::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!XlsReader::childProgram().isEmpty(), "kova-xls-read is not in the build tree");
}

void TestXlsChild::refusesCraftedFile_data()
{
    QTest::addColumn<QString>("name");
    // Both found by fuzzing the child's parser; each kills the child inside FreeXL 1.0.6, the
    // second by a double free that glibc ends with SIGABRT or that faults first.
    QTest::newRow("segmentation fault") << u"crafted-segv.xls"_s;
    QTest::newRow("double free") << u"crafted-double-free.xls"_s;
}

void TestXlsChild::refusesCraftedFile()
{
    QFETCH(QString, name);
    const QString path = dataFile(name);
    QVERIFY(QFile::exists(path));
    const QRegularExpression expected(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(
            u"Le fichier « %1 » ne peut pas être lu : le lecteur XLS s'est arrêté brutalement (signal "_s.arg(
                QDir::toNativeSeparators(path))) +
        u"(6|11)"_s + QRegularExpression::escape(u") : fichier XLS endommagé ou piégé."_s)));
    for (bool throughOpenSheet : {true, false}) {
        QString error;
        const std::unique_ptr<SheetReader> reader =
            throughOpenSheet ? openSheet(path, &error)
                             : std::unique_ptr<SheetReader>(XlsReader::open(path, &error));
        QVERIFY(!reader);
        QVERIFY2(expected.match(error).hasMatch(), qPrintable(error));
    }
}

void TestXlsChild::refusesMisbehavingChild_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qint64>("memoryBytes");
    QTest::addColumn<int>("cpuSeconds");
    QTest::addColumn<int>("wallMilliseconds");
    QTest::addColumn<QString>("reason");

    const qint64 mb = 1 << 20;
    QTest::newRow("never answers: killed at the wall-clock limit")
        << u"hang"_s << 1024 * mb << 60 << 300
        << u"la lecture du fichier XLS a duré plus de 0,3 s et a été arrêtée"_s;
    QTest::newRow("writes a little now and then: killed at the wall-clock limit")
        << u"drip"_s << 1024 * mb << 60 << 300
        << u"la lecture du fichier XLS a duré plus de 0,3 s et a été arrêtée"_s;
    QTest::newRow("over its memory") << u"hog"_s << 256 * mb << 60 << 120'000
                                     << u"la lecture du fichier XLS a dépassé la mémoire permise (256 Mo)"_s;
    QTest::newRow("over its CPU time") << u"spin"_s << 1024 * mb << 1 << 120'000
                                       << u"la lecture du fichier XLS a dépassé son temps de calcul (1 s)"_s;
    QTest::newRow("endless answer") << u"flood"_s << 1024 * mb << 60 << 120'000
                                    << u"la réponse du lecteur XLS dépasse 256 Mo"_s;
    QTest::newRow("malformed answer") << u"garbage"_s << 1024 * mb << 60 << 120'000
                                      << u"réponse illisible du lecteur XLS : trame de ligne tronquée"_s;
    QTest::newRow("answer without its end")
        << u"cut"_s << 1024 * mb << 60 << 120'000
        << u"réponse illisible du lecteur XLS : la réponse s'arrête avant sa fin"_s;
    QTest::newRow("exit code") << u"quit"_s << 1024 * mb << 60 << 120'000
                               << u"le lecteur XLS s'est arrêté avec le code 7"_s;
    QTest::newRow("signal")
        << u"segv"_s << 1024 * mb << 60 << 120'000
        << u"le lecteur XLS s'est arrêté brutalement (signal 11) : fichier XLS endommagé ou piégé"_s;
}

void TestXlsChild::refusesMisbehavingChild()
{
    QFETCH(QString, mode);
    QFETCH(qint64, memoryBytes);
    QFETCH(int, cpuSeconds);
    QFETCH(int, wallMilliseconds);
    QFETCH(QString, reason);
    if (mode == u"hog" && kAddressSanitizer)
        QSKIP("the address sanitizer needs more address space than a memory limit leaves");
    const QString path = m_dir.filePath(mode + u".xls"_s);
    XlsLimits limits;
    limits.memoryBytes = memoryBytes;
    limits.cpuSeconds = cpuSeconds;
    limits.wallMilliseconds = wallMilliseconds;
    limits.program = QString::fromUtf8(KOVA_XLS_CHILD_STUB);
    QString error;
    QVERIFY(!XlsReader::open(path, &error, limits));
    QCOMPARE(error,
             u"Le fichier « %1 » ne peut pas être lu : %2."_s.arg(QDir::toNativeSeparators(path), reason));
}

void TestXlsChild::childRunsUnderItsLimits()
{
    XlsLimits limits;
    limits.memoryBytes = qint64(300) << 20;
    limits.cpuSeconds = 7;
    limits.program = QString::fromUtf8(KOVA_XLS_CHILD_STUB);
    // A file the program holds open without close-on-exec, as a database client library may.
    const int held = ::open(QFile::encodeName(dataFile(u"punches.xls"_s)).constData(), O_RDONLY);
    QVERIFY(held > 2);
    QString error;
    const std::unique_ptr<XlsReader> reader =
        XlsReader::open(m_dir.filePath(u"limits.xls"_s), &error, limits);
    ::close(held);
    QVERIFY2(reader, qPrintable(error));
    Row row;
    QVERIFY(reader->nextRow(row));
    QCOMPARE(row.cell(1).number, 0.0); // no core dump
    QCOMPARE(row.cell(2).number, 7.0);
    QCOMPARE(row.cell(3).number, kAddressSanitizer ? -1.0 : double(limits.memoryBytes));
    QCOMPARE(row.cell(4).number, 0.0); // none of the program's open files
    QVERIFY(!reader->nextRow(row));
    QCOMPARE(reader->error(), QString());

    limits.program = m_dir.filePath(u"absent"_s);
    QVERIFY(!XlsReader::open(dataFile(u"punches.xls"_s), &error, limits));
    QVERIFY2(error.contains(u"le lecteur XLS (%1) n'a pas pu être lancé"_s.arg(limits.program)),
             qPrintable(error));
}

void TestXlsChild::wideSheetNeedsItsMemory_data()
{
    QTest::addColumn<qint64>("memoryBytes");
    QTest::addColumn<bool>("read");
    // FreeXL sets aside every cell of the sheet (65,536 x 256) before reading one.
    QTest::newRow("within the default limit") << XlsLimits().memoryBytes << true;
    QTest::newRow("over a limit of 256 MB") << (qint64(256) << 20) << false;
}

void TestXlsChild::wideSheetNeedsItsMemory()
{
    QFETCH(qint64, memoryBytes);
    QFETCH(bool, read);
    if (!read && kAddressSanitizer)
        QSKIP("the address sanitizer needs more address space than a memory limit leaves");
    XlsLimits limits;
    limits.memoryBytes = memoryBytes;
    const QString path = dataFile(u"wide.xls"_s);
    QString error;
    const std::unique_ptr<XlsReader> reader = XlsReader::open(path, &error, limits);
    QCOMPARE(bool(reader), read);
    if (!read) {
        QVERIFY2(error.startsWith(
                     u"Le fichier « %1 » ne peut pas être lu : "_s.arg(QDir::toNativeSeparators(path))),
                 qPrintable(error));
        return;
    }
    Row row;
    QVERIFY(reader->nextRow(row));
    QCOMPARE(row.number, 1);
    QCOMPARE(row.cell(1).asText(), u"Matricule"_s);
    QVERIFY(reader->nextRow(row));
    QCOMPARE(row.number, 65536);
    QCOMPARE(row.cells.size(), 256);
    QCOMPARE(row.cell(256).asText(), u"1"_s);
    QVERIFY(!reader->nextRow(row));
    QCOMPARE(reader->error(), QString());
}

QTEST_GUILESS_MAIN(TestXlsChild)
#include "tst_xls_child.moc"
