// kova-batch import-staff, import-punches and export as a user runs them: the lines
// printed, the exit codes, and the database unchanged after a refused file.
#include "data/WorkLock.h"
#include "sheets/read/SheetReader.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/BatchRun.h"
#include "tests/support/SheetFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {
// A whole import with its computation, on a machine busy with other tests.
constexpr int ImportTimeoutMs = 300000;
} // namespace

class TestSheetBatch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void importStaffPrintsRowsReadStoredAndLeftOut();
    void importPunchesStoresFillsAndComputes();
    void refusedFileExitsWithItsPlace_data();
    void refusedFileExitsWithItsPlace();
    void lockHeldElsewhereExits4();
    void wrongCommandLineExits2_data();
    void wrongCommandLineExits2();
    void exportWritesEachGrid_data();
    void exportWritesEachGrid();

private:
    QString database() const { return u"127.0.0.1:"_s + m_fx->database().file(); }
    QString counts();
    std::unique_ptr<AttendanceFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSheetBatch::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_fx->addStaff(u"E1"_s, u"Matin_Soire"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 5, 2), {u"08:00"_s, u"17:00"_s}));
    AttendanceComputation computation(m_fx->adb());
    QVERIFY(computation.run(true, nullptr, nullptr));
}

void TestSheetBatch::cleanup()
{
    m_fx.reset();
}

QString TestSheetBatch::counts()
{
    QStringList out;
    for (const QString& table : {u"EFFECTIF"_s, u"POINTAGE"_s, u"POINTAGE_P"_s, u"RESULT"_s})
        out << table + u'=' + m_fx->scalar(u"SELECT COUNT(*) FROM "_s + table).toString();
    return out.join(u' ');
}

void TestSheetBatch::importStaffPrintsRowsReadStoredAndLeftOut()
{
    const QString file = m_dir->filePath(u"effectif.csv"_s);
    QVERIFY(
        writeCsv(file, {u"POINTEUSE;ETAB;DEP;MATRICULE;NOM;PRENOM"_s, u"P1;Siège;Atelier;100;benali;amine"_s,
                        u"P1;Siège;Atelier;E1;doublon;x"_s, u"P1;Siège;Atelier;101;saidi;omar"_s}));
    const BatchRun run =
        runKovaBatch({u"import-staff"_s, file, u"--database"_s, database()}, ImportTimeoutMs);
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(run.err, QString());
    const QString expected = u"Fichier : %1\nLignes lues : 3\nEffectif enregistré : 2\nLignes ignorées : 1\n"
                             "  - ligne 3 : matricule « E1 » déjà présent dans l'effectif\n"_s.arg(file);
    QVERIFY2(run.out.endsWith(expected), qPrintable(run.out));
    QVERIFY2(run.out.startsWith(u"Connexion : "_s), qPrintable(run.out));
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM EFFECTIF"_s).toInt(), 3);
}

void TestSheetBatch::importPunchesStoresFillsAndComputes()
{
    const QString file = m_dir->filePath(u"pointages.xlsx"_s);
    QVERIFY(writeXlsx(file, {{u"MATRICULE"_s, u"TEMPS"_s},
                             {u"E1"_s, QDateTime(QDate(2025, 5, 2), QTime(8, 0), Qt::UTC)},
                             {u"E1"_s, QDateTime(QDate(2025, 5, 5), QTime(8, 0), Qt::UTC)},
                             {u"E1"_s, QDateTime(QDate(2025, 5, 5), QTime(17, 0), Qt::UTC)}}));
    const BatchRun run =
        runKovaBatch({u"import-punches"_s, file, u"--database"_s, database()}, ImportTimeoutMs);
    QVERIFY2(run.code == 0, qPrintable(run.err));
    for (const QString& line :
         {u"Lignes lues : 3"_s, u"Pointages enregistrés : 2"_s, u"Lignes ignorées : 1"_s,
          u"  - ligne 2 : pointage E1 02/05/2025 08:00:00 déjà enregistré"_s,
          u"Pointages de remplissage : 29"_s, u"Lignes mensuelles : 2"_s})
        QVERIFY2(run.out.contains(line + u'\n'), qPrintable(run.out));
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'O'"_s).toInt(), 2);
}

void TestSheetBatch::refusedFileExitsWithItsPlace_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("place");
    for (bool replace : {false, true}) {
        const char* suffix = replace ? ", --replace" : "";
        QTest::addRow("punches, impossible date%s", suffix)
            << u"import-punches"_s << u"MATRICULE;TEMPS\nE1;01/06/2025 08:00\nE1;32/06/2025 08:00\n"_s
            << replace << u"pointages.csv », ligne 3, colonne B : « 32/06/2025 08:00 » n'est pas une date"_s;
        QTest::addRow("punches, damaged zip%s", suffix)
            << u"import-punches"_s << u"PK\x03\x04 abîmé"_s << replace << u"pointages.csv"_s;
        QTest::addRow("staff, not a spreadsheet%s", suffix)
            << u"import-staff"_s << u"\x01\x02 pas un tableur \x03"_s << replace << u"n'est ni un classeur"_s;
    }
}

void TestSheetBatch::refusedFileExitsWithItsPlace()
{
    QFETCH(QString, command);
    QFETCH(QString, content);
    QFETCH(bool, replace);
    QFETCH(QString, place);
    const QString before = counts();
    const QString file = m_dir->filePath(u"pointages.csv"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray bytes = content.toUtf8();
    bytes.replace('\x01', '\0');
    f.write(bytes);
    f.close();
    QStringList arguments{command, file, u"--database"_s, database()};
    if (replace)
        arguments << u"--replace"_s;
    const BatchRun run = runKovaBatch(arguments, ImportTimeoutMs);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.startsWith(u"kova-batch: ERREUR DE FICHIER.\n"_s), qPrintable(run.err));
    QVERIFY2(run.err.contains(place), qPrintable(run.err));
    QVERIFY2(!run.out.contains(u"Lignes lues"_s), qPrintable(run.out));
    QCOMPARE(counts(), before);
}

void TestSheetBatch::lockHeldElsewhereExits4()
{
    const QString file = m_dir->filePath(u"pointages.csv"_s);
    QVERIFY(writeCsv(file, {u"MATRICULE;TEMPS"_s, u"E1;01/06/2025 08:00"_s}));
    const QString before = counts();
    WorkLock held(m_fx->adb(), WorkKind::Punches, {u"gestion"_s, u"POSTE-2"_s});
    QCOMPARE(held.acquire(nullptr, 0), WorkLock::Outcome::Acquired);
    for (const QString& command : {u"import-punches"_s, u"import-staff"_s}) {
        const BatchRun run =
            runKovaBatch({command, file, u"--database"_s, database(), u"--replace"_s}, ImportTimeoutMs);
        QCOMPARE(run.code, 4);
        QVERIFY2(run.err.contains(u"poste « POSTE-2 », lancé par « gestion »"_s), qPrintable(run.err));
    }
    QCOMPARE(counts(), before);
}

void TestSheetBatch::wrongCommandLineExits2_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << QStringList{u"import-staff"_s, u"--folder"_s, u"/tmp"_s}
                             << u"indiquez le fichier juste après la commande"_s;
    QTest::newRow("unknown option") << QStringList{u"import-punches"_s, u"a.csv"_s, u"--vite"_s}
                                    << u"option inconnue : --vite"_s;
    QTest::newRow("unknown grid") << QStringList{u"export"_s, u"hebdo"_s, u"a.xlsx"_s}
                                  << u"grille inconnue : « hebdo » (staff, daily ou monthly)"_s;
    QTest::newRow("not an xlsx name") << QStringList{u"export"_s, u"staff"_s, u"a.csv"_s}
                                      << u"le fichier doit se terminer par .xlsx : a.csv"_s;
}

void TestSheetBatch::wrongCommandLineExits2()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const BatchRun run = runKovaBatch(arguments, ImportTimeoutMs);
    QCOMPARE(run.code, 2);
    QCOMPARE(run.err, u"kova-batch: "_s + message + u'\n');
}

void TestSheetBatch::exportWritesEachGrid_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("firstCaption");
    QTest::addColumn<QString>("rowsSql");
    QTest::newRow("staff") << u"staff"_s << u"MATRICULE"_s << u"SELECT COUNT(*) FROM EFFECTIF"_s;
    QTest::newRow("daily") << u"daily"_s << u"MOIS"_s << u"SELECT COUNT(*) FROM POINTAGE_P"_s;
    QTest::newRow("monthly") << u"monthly"_s << u"MOIS"_s << u"SELECT COUNT(*) FROM RESULT"_s;
}

void TestSheetBatch::exportWritesEachGrid()
{
    QFETCH(QString, grid);
    QFETCH(QString, firstCaption);
    QFETCH(QString, rowsSql);
    const QString file = m_dir->filePath(grid + u".xlsx"_s);
    const BatchRun run =
        runKovaBatch({u"export"_s, grid, file, u"--database"_s, database()}, ImportTimeoutMs);
    QVERIFY2(run.code == 0, qPrintable(run.err));
    const int rows = m_fx->scalar(rowsSql).toInt();
    QVERIFY(rows > 0);
    QVERIFY2(run.out.contains(u"Lignes écrites : %1\nFichier : %2\n"_s.arg(rows).arg(file)),
             qPrintable(run.out));
    QString error;
    auto reader = sheets::openSheet(file, &error);
    QVERIFY2(reader, qPrintable(error));
    sheets::Row row;
    int read = 0;
    QVERIFY(reader->nextRow(row));
    QCOMPARE(row.cell(1).asText(), firstCaption);
    while (reader->nextRow(row))
        ++read;
    QCOMPARE(read, rows);
}

QTEST_GUILESS_MAIN(TestSheetBatch)
#include "tst_sheet_batch.moc"
