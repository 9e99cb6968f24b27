// The staff import on the real database: the file rules, and the safe form (read whole,
// then one transaction) against damaged files, refused rows and cancels.
#include "data/JobProgress.h"
#include "sheets/import/ColumnMapping.h"
#include "staff/StaffImport.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/TsqlCheck.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// The file's columns with the shipped mapping: A device, B establishment, C department,
// D staff number, E name, F given name, K job title.
const QString Headings = u"POINTEUSE;ETABLISSEMENT;DEPARTEMENT;MATRICULE;NOM;PRENOM;G;H;I;J;FONCTION"_s;

QString line(const QString& matricule, const QString& nom, const QString& prenom = {},
             const QString& fonction = {})
{
    return u"P1;Siège;Atelier;%1;%2;%3;;;;;%4"_s.arg(matricule, nom, prenom, fonction);
}

} // namespace

class TestStaffImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void importsTheRowsTheRulesKeep_data();
    void importsTheRowsTheRulesKeep();
    void numberCellIsStoredAsItsDigits();
    void absentColumnIsStoredEmpty();
    void missingMappingStopsBeforeAnything();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void sqlServerTextsPassTheSyntaxCheck();

private:
    QStringList staffRows();
    QString counts();
    void seedOtherTables();
    std::unique_ptr<AttendanceFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStaffImport::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestStaffImport::cleanup()
{
    m_fx.reset();
}

QStringList TestStaffImport::staffRows()
{
    QStringList rows;
    QSqlQuery q(m_fx->db());
    q.exec(u"SELECT MATRICULE, NOM, PRENOM, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, FONCTION1, TYPE_TIMING1,"
           " BLOQUE FROM EFFECTIF ORDER BY MATRICULE"_s);
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < 9; ++c)
            cells << (q.isNull(c) ? u"-"_s : q.value(c).toString());
        rows << cells.join(u'|');
    }
    return rows;
}

QString TestStaffImport::counts()
{
    QStringList out;
    for (const QString& table : {u"EFFECTIF"_s, u"POINTAGE"_s, u"POINTAGE_P"_s, u"RESULT"_s})
        out << table + u'=' + m_fx->scalar(u"SELECT COUNT(*) FROM "_s + table).toString();
    return out.join(u' ');
}

// Rows in every table a replacement empties.
void TestStaffImport::seedOtherTables()
{
    QVERIFY(m_fx->addStaff(u"OLD1"_s, u"Matin_Soire"_s));
    QVERIFY(m_fx->addPunches(u"OLD1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->compute());
    QVERIFY(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_P"_s).toInt() > 0);
    QVERIFY(m_fx->scalar(u"SELECT COUNT(*) FROM RESULT"_s).toInt() > 0);
}

void TestStaffImport::importsTheRowsTheRulesKeep_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<int>("read");

    const QString old = u"OLD1|NOM_OLD1|Prenom|Siège|Atelier|1|-|Matin_Soire|0"_s;
    QTest::newRow("names upper-cased a to z only, new staff defaults")
        << QStringList{Headings, line(u"100"_s, u"benali"_s, u"amine é"_s, u"agent"_s)} << false
        << QStringList{u"100|BENALI|AMINE é|Siège|Atelier|P1|agent|Matin_Soire|0"_s, old} << QStringList()
        << 1;
    QTest::newRow("headings only") << QStringList{Headings} << false << QStringList{old} << QStringList()
                                   << 0;
    QTest::newRow("empty number in row 1") << QStringList{u"A;B;C;;E"_s, line(u"100"_s, u"X"_s)} << false
                                           << QStringList{old} << QStringList() << 0;
    QTest::newRow("empty number in row 2") << QStringList{Headings, line({}, u"X"_s), line(u"101"_s, u"Y"_s)}
                                           << false << QStringList{old} << QStringList() << 0;
    QTest::newRow("a blank number ends the data")
        << QStringList{Headings, line(u"100"_s, u"A"_s), line({}, u"B"_s), line(u"102"_s, u"C"_s)} << false
        << QStringList{u"100|A|-|Siège|Atelier|P1|-|Matin_Soire|0"_s, old} << QStringList() << 1;
    QTest::newRow("No keeps the register; its numbers are left out")
        << QStringList{Headings, line(u"OLD1"_s, u"NOUVEAU"_s), line(u"200"_s, u"Z"_s)} << false
        << QStringList{u"200|Z|-|Siège|Atelier|P1|-|Matin_Soire|0"_s, old}
        << QStringList{u"  - ligne 2 : matricule « OLD1 » déjà présent dans l'effectif"_s} << 2;
    QTest::newRow("Yes replaces the register")
        << QStringList{Headings, line(u"OLD1"_s, u"NOUVEAU"_s)} << true
        << QStringList{u"OLD1|NOUVEAU|-|Siège|Atelier|P1|-|Matin_Soire|0"_s} << QStringList() << 1;
    QTest::newRow("twice in the file: the first stays")
        << QStringList{Headings, line(u"300"_s, u"PREMIER"_s), line(u"300"_s, u"SECOND"_s)} << false
        << QStringList{u"300|PREMIER|-|Siège|Atelier|P1|-|Matin_Soire|0"_s, old}
        << QStringList{u"  - ligne 3 : matricule « 300 » déjà présent à la ligne 2 du fichier"_s} << 2;
    QTest::newRow("too long for the register")
        << QStringList{Headings, line(u"123456789012345678901"_s, u"X"_s), line(u"400"_s, QString(151, u'N'))}
        << false << QStringList{old}
        << QStringList{u"  - ligne 2 : matricule « 123456789012345678901 » : MATRICULE de plus de 20 caractères (21)"_s,
                       u"  - ligne 3 : matricule « 400 » : NOM de plus de 150 caractères (151)"_s}
        << 2;
}

void TestStaffImport::importsTheRowsTheRulesKeep()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, replace);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, skipped);
    QFETCH(int, read);
    seedOtherTables();
    const QString others = counts().section(u' ', 1);
    const QString file = m_dir->filePath(u"effectif.csv"_s);
    QVERIFY(writeCsv(file, lines));

    staff::StaffImport import(file);
    JobProgress progress;
    QVERIFY2(import.read(m_fx->adb(), progress), qPrintable(import.report().error));
    QVERIFY2(import.store(m_fx->adb(), replace, batchHolder(), 0, progress),
             qPrintable(import.report().error));
    QCOMPARE(staffRows(), expected);
    const staff::StaffImportReport& report = import.report();
    QCOMPARE(report.rowsRead, read);
    QCOMPARE(report.rowsStored, read - int(skipped.size()));
    const QStringList lines2 = report.summaryLines();
    QVERIFY2(lines2.contains(u"Lignes lues : %1"_s.arg(read)), qPrintable(lines2.join(u'\n')));
    QVERIFY2(lines2.contains(u"Effectif enregistré : %1"_s.arg(read - skipped.size())),
             qPrintable(lines2.join(u'\n')));
    QVERIFY2(lines2.contains(u"Lignes ignorées : %1"_s.arg(skipped.size())), qPrintable(lines2.join(u'\n')));
    for (const QString& s : skipped)
        QVERIFY2(lines2.contains(s), qPrintable(lines2.join(u'\n')));
    // Yes empties the punches, the daily rows and the results with the register; No keeps them.
    QCOMPARE(counts().section(u' ', 1), replace ? u"POINTAGE=0 POINTAGE_P=0 RESULT=0"_s : others);
    if (replace)
        QVERIFY2(lines2.contains(u"Données précédentes supprimées : 1 employé(s), %1 pointage(s), %2 ligne(s)"
                                 " journalière(s), %3 résultat(s) du mois."_s.arg(
                                     others.section(u' ', 0, 0).section(u'=', 1),
                                     others.section(u' ', 1, 1).section(u'=', 1),
                                     others.section(u' ', 2, 2).section(u'=', 1))),
                 qPrintable(lines2.join(u'\n')));
}

void TestStaffImport::numberCellIsStoredAsItsDigits()
{
    const QString file = m_dir->filePath(u"effectif.xlsx"_s);
    QVERIFY(writeXlsx(file, {{u"N"_s, u"E"_s, u"D"_s, u"MATRICULE"_s, u"NOM"_s, u"PRENOM"_s},
                             {7, u"Siège"_s, u"Atelier"_s, 12, u"Ali"_s, QDate(2025, 6, 3)},
                             {7.5, {}, {}, 13.25, u"Omar"_s, true}}));
    staff::StaffImport import(file);
    JobProgress progress;
    QVERIFY2(import.read(m_fx->adb(), progress) &&
                 import.store(m_fx->adb(), false, batchHolder(), 0, progress),
             qPrintable(import.report().error));
    QCOMPARE(staffRows(), (QStringList{u"12|ALI|03/06/2025|Siège|Atelier|7|-|Matin_Soire|0"_s,
                                       u"13.25|OMAR|1|-|-|7.5|-|Matin_Soire|0"_s}));
}

void TestStaffImport::absentColumnIsStoredEmpty()
{
    QVERIFY(m_fx->exec(u"UPDATE GRID_EFFECTIF SET FONCTION1 = 255, ETABLISSEMENT = 255"_s));
    const QString file = m_dir->filePath(u"effectif.csv"_s);
    QVERIFY(writeCsv(file, {Headings, line(u"100"_s, u"A"_s, u"B"_s, u"agent"_s)}));
    staff::StaffImport import(file);
    JobProgress progress;
    QVERIFY(import.read(m_fx->adb(), progress) &&
            import.store(m_fx->adb(), true, batchHolder(), 0, progress));
    QCOMPARE(staffRows(), QStringList{u"100|A|B|-|Atelier|P1|-|Matin_Soire|0"_s});
}

void TestStaffImport::missingMappingStopsBeforeAnything()
{
    QVERIFY(m_fx->exec(u"DELETE FROM GRID_EFFECTIF"_s));
    const QString file = m_dir->filePath(u"effectif.csv"_s);
    QVERIFY(writeCsv(file, {Headings, line(u"100"_s, u"A"_s)}));
    staff::StaffImport import(file);
    JobProgress progress;
    QVERIFY(!import.read(m_fx->adb(), progress));
    QVERIFY(import.report().error.startsWith(u"ERREUR DE FICHIER.\nAucune correspondance des colonnes"_s));
    QVERIFY(!import.store(m_fx->adb(), true, batchHolder(), 0, progress));
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM EFFECTIF"_s).toInt(), 0);
}

void TestStaffImport::refusedFileChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("message"); // what the error says, beside the file name
    for (bool replace : {false, true}) {
        const char* suffix = replace ? " (--replace)" : "";
        QTest::addRow("damaged zip%s", suffix) << u"damaged"_s << replace << u"effectif.xlsx"_s;
        QTest::addRow("not a spreadsheet%s", suffix) << u"binary"_s << replace << u"n'est ni un classeur"_s;
        QTest::addRow("row the database refuses%s", suffix)
            << u"refused"_s << replace << u"ligne 40 : la base a refusé la ligne (matricule « 138 »)"_s;
        QTest::addRow("cancelled while reading%s", suffix) << u"cancel-read"_s << replace << QString();
        QTest::addRow("cancelled while storing%s", suffix) << u"cancel-store"_s << replace << QString();
    }
}

void TestStaffImport::refusedFileChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(bool, replace);
    QFETCH(QString, message);
    seedOtherTables();
    const QString before = counts();
    const QStringList staffBefore = staffRows();

    QStringList lines{Headings};
    for (int i = 0; i < 300; ++i)
        lines << line(QString::number(100 + i), i == 38 ? u"REFUS"_s : u"NOM%1"_s.arg(i));
    QString file = m_dir->filePath(u"effectif.csv"_s);
    QVERIFY(writeCsv(file, lines));
    if (kind == u"damaged") {
        file = m_dir->filePath(u"effectif.xlsx"_s);
        QList<QVariantList> rows{{u"N"_s, u"E"_s, u"D"_s, u"MATRICULE"_s, u"NOM"_s}};
        for (int i = 0; i < 2000; ++i)
            rows.append({1, u"Siège"_s, u"Atelier"_s, 100 + i, u"Nom %1"_s.arg(i)});
        QVERIFY(writeXlsx(file, rows));
        QFile f(file);
        QVERIFY(f.resize(f.size() * 6 / 10));
    } else if (kind == u"binary") {
        file = m_dir->filePath(u"effectif.xlsx"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\x01\x02\xff binaire \x00\x00", 16).repeated(64));
    } else if (kind == u"refused") {
        QVERIFY(m_fx->exec(u"CREATE EXCEPTION E_REFUS 'ligne refusée par le test'"_s));
        QVERIFY(m_fx->exec(u"CREATE TRIGGER T_REFUS FOR EFFECTIF BEFORE INSERT AS BEGIN"
                           " IF (NEW.NOM = 'REFUS') THEN EXCEPTION E_REFUS; END"_s));
    }

    staff::StaffImport import(file);
    JobProgress progress;
    if (kind == u"cancel-read")
        progress.requestCancel();
    bool done = import.read(m_fx->adb(), progress);
    if (done) {
        if (kind == u"cancel-store")
            progress.requestCancel();
        done = import.store(m_fx->adb(), replace, batchHolder(), 0, progress);
    }
    QVERIFY(!done);
    const staff::StaffImportReport& report = import.report();
    if (kind.startsWith(u"cancel")) {
        QVERIFY(report.cancelled);
    } else {
        QVERIFY2(report.error.startsWith(u"ERREUR DE FICHIER.\n"_s), qPrintable(report.error));
        QVERIFY2(report.error.contains(u"effectif."_s), qPrintable(report.error));
        QVERIFY2(report.error.contains(message), qPrintable(report.error));
    }
    QVERIFY(!report.stored);
    QCOMPARE(counts(), before);
    QCOMPARE(staffRows(), staffBefore);
}

void TestStaffImport::sqlServerTextsPassTheSyntaxCheck()
{
    QList<std::pair<QString, QString>> texts = staff::StaffImport::sqlServerTexts();
    for (const auto& [name, sql] : sheets::columnMappingSql())
        texts.append({name, sql.forDialect(Dialect::SqlServer)});
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestStaffImport)
#include "tst_staff_import.moc"
