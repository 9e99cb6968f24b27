// The spreadsheet windows of the staff side on the real database: the column-mapping
// dialog, "Import Excel" and "Transfert vers Excel" of the staff screen, clicked offscreen.
#include "sheets/read/SheetReader.h"
#include "staff/StaffImport.h"
#include "staff/TF_EFFECTIF.h"
#include "staff/TF_GRID_Chargement_Excel.h"
#include "tests/staff/StaffTestSupport.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/SheetFiles.h"
#include "ui/TF_T_EXEL.h"
#include "ui/jobs/JobSummary.h"
#include "ui/list/ListScreen.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QToolButton>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

using Table = sheets::ColumnMapping::Table;

QString screenshotFolder()
{
    const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
    const QString folder = build + u"/screenshots"_s;
    return !build.isEmpty() && QDir().mkpath(folder) ? folder : QString();
}

const QString Headings = u"POINTEUSE;ETABLISSEMENT;DEPARTEMENT;MATRICULE;NOM;PRENOM;G;H;I;J;FONCTION"_s;

} // namespace

class TestStaffSheets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void mappingDialogShowsBothTables();
    void mappingFieldsTakeDigitsOnly_data();
    void mappingFieldsTakeDigitsOnly();
    void enterMovesToTheNextField();
    void okSavesBothTablesEmptyAs255();
    void escapeAndAnnulerSaveNothing_data();
    void escapeAndAnnulerSaveNothing();
    void refusedSaveIsToldAndKeepsTheDialogOpen();
    void configurationCommandOpensTheDialog();

    void importButtonAsksAfterReadingThenStores();
    void importButtonRefusesADamagedFileBeforeAnyQuestion();
    void cancelledFileDialogChangesNothing();
    void exportThenImportGivesTheSameStaff();
    void exportWritesTheRowsTheGridShows_data();
    void exportWritesTheRowsTheGridShows();

    void screenshots();

private:
    QStringList mapping(const QString& table);
    QStringList staffRows();
    std::unique_ptr<QWidget> openStaff();
    UsersFixture m_fixture;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStaffSheets::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.restore(&error), qPrintable(error));
}

void TestStaffSheets::init()
{
    QString error;
    QVERIFY2(m_fixture.reset(&error), qPrintable(error));
    QVERIFY(resetStaffRows(m_fixture));
    QVERIFY(m_fixture.exec(u"DELETE FROM GRID_EFFECTIF"_s) && m_fixture.exec(u"DELETE FROM GRID_POINTAGE"_s));
    QVERIFY(m_fixture.exec(
        u"INSERT INTO GRID_EFFECTIF (MATRICULE, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, NOM, PRENOM,"
        " FONCTION1) VALUES (4, 2, 3, 1, 5, 6, 11)"_s));
    QVERIFY(m_fixture.exec(
        u"INSERT INTO GRID_POINTAGE (MATRICULE, DATE_TEMPS, DATE1, TIME1) VALUES (1, 2, 255, 255)"_s));
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestStaffSheets::cleanupTestCase()
{
    m_fixture.release();
}

QStringList TestStaffSheets::mapping(const QString& table)
{
    const QString columns =
        table == u"GRID_EFFECTIF"
            ? u"MATRICULE, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, NOM, PRENOM, FONCTION1"_s
            : u"MATRICULE, DATE_TEMPS, DATE1, TIME1"_s;
    QSqlQuery q(m_fixture.db());
    QStringList out;
    if (q.exec(u"SELECT %1 FROM %2"_s.arg(columns, table)))
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << (q.isNull(c) ? u"-"_s : q.value(c).toString());
            out << row.join(u',');
        }
    return out;
}

QStringList TestStaffSheets::staffRows()
{
    return m_fixture.column(
        u"SELECT MATRICULE || '|' || COALESCE(NOM, '-') || '|' || COALESCE(PRENOM, '-') || '|'"
        " || COALESCE(FONCTION1, '-') || '|' || COALESCE(ETABLISSEMENT, '-') || '|'"
        " || COALESCE(DEPARTEMENT, '-') || '|' || COALESCE(N_POINTEUS, '-') || '|'"
        " || TYPE_TIMING1 || '|' || BLOQUE FROM EFFECTIF ORDER BY MATRICULE"_s);
}

std::unique_ptr<QWidget> TestStaffSheets::openStaff()
{
    std::unique_ptr<QWidget> screen(createStaffScreen(m_fixture.data(), nullptr));
    screen->resize(1280, 640);
    screen->show();
    return screen;
}

void TestStaffSheets::mappingDialogShowsBothTables()
{
    TF_GRID_Chargement_Excel dialog(m_fixture.data());
    QVERIFY(dialog.loadError().isEmpty());
    QStringList shown;
    for (const QString& column : sheets::ColumnMapping::fields(Table::Staff))
        shown << dialog.field(Table::Staff, column)->text();
    QCOMPARE(shown.join(u','), u"4,2,3,1,5,6,11"_s);
    shown.clear();
    for (const QString& column : sheets::ColumnMapping::fields(Table::Punches))
        shown << dialog.field(Table::Punches, column)->text();
    QCOMPARE(shown.join(u','), u"1,2,255,255"_s);
}

void TestStaffSheets::mappingFieldsTakeDigitsOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digits") << u"12"_s << u"12"_s;
    QTest::newRow("letters and signs dropped") << u"1a-2 b."_s << u"12"_s;
    QTest::newRow("nothing but letters") << u"abc"_s << QString();
    QTest::newRow("at most five digits") << u"1234567"_s << u"12345"_s;
}

void TestStaffSheets::mappingFieldsTakeDigitsOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TF_GRID_Chargement_Excel dialog(m_fixture.data());
    dialog.show();
    QLineEdit* field = dialog.field(Table::Punches, u"TIME1"_s);
    field->clear();
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), kept);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), kept.chopped(kept.isEmpty() ? 0 : 1));
}

void TestStaffSheets::enterMovesToTheNextField()
{
    TF_GRID_Chargement_Excel dialog(m_fixture.data());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QLineEdit* first = dialog.field(Table::Staff, u"MATRICULE"_s);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog.field(Table::Staff, u"ETABLISSEMENT"_s));
    // From the last staff field on to the punch panel.
    QLineEdit* last = dialog.field(Table::Staff, u"FONCTION1"_s);
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), dialog.field(Table::Punches, u"MATRICULE"_s));
    QVERIFY(dialog.isVisible());
    QCOMPARE(mapping(u"GRID_EFFECTIF"_s), QStringList{u"4,2,3,1,5,6,11"_s});
}

void TestStaffSheets::okSavesBothTablesEmptyAs255()
{
    TF_GRID_Chargement_Excel dialog(m_fixture.data());
    dialog.show();
    dialog.field(Table::Staff, u"FONCTION1"_s)->clear();
    dialog.field(Table::Staff, u"MATRICULE"_s)->setText(u"7"_s);
    dialog.field(Table::Punches, u"DATE_TEMPS"_s)->clear();
    dialog.field(Table::Punches, u"DATE1"_s)->setText(u"2"_s);
    dialog.field(Table::Punches, u"TIME1"_s)->setText(u"3"_s);
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"OK"_s), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(mapping(u"GRID_EFFECTIF"_s), QStringList{u"7,2,3,1,5,6,255"_s});
    QCOMPARE(mapping(u"GRID_POINTAGE"_s), QStringList{u"1,255,2,3"_s});
    QCOMPARE(m_fixture.prompt().shown, QStringList());
}

void TestStaffSheets::escapeAndAnnulerSaveNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("Annuler") << false;
}

void TestStaffSheets::escapeAndAnnulerSaveNothing()
{
    QFETCH(bool, escape);
    TF_GRID_Chargement_Excel dialog(m_fixture.data());
    dialog.show();
    QLineEdit* field = dialog.field(Table::Staff, u"NOM"_s);
    field->setText(u"9"_s);
    if (escape)
        QTest::keyClick(field, Qt::Key_Escape);
    else
        QTest::mouseClick(dialog.findChild<QPushButton*>(u"Annuler"_s), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(mapping(u"GRID_EFFECTIF"_s), QStringList{u"4,2,3,1,5,6,11"_s});
}

void TestStaffSheets::refusedSaveIsToldAndKeepsTheDialogOpen()
{
    QVERIFY(m_fixture.exec(u"CREATE EXCEPTION E_GRID_REFUS 'configuration refusée par le test'"_s));
    QVERIFY(m_fixture.exec(u"CREATE TRIGGER T_GRID_REFUS FOR GRID_POINTAGE BEFORE UPDATE AS BEGIN"
                           " EXCEPTION E_GRID_REFUS; END"_s));
    {
        TF_GRID_Chargement_Excel dialog(m_fixture.data());
        dialog.show();
        dialog.field(Table::Staff, u"NOM"_s)->setText(u"8"_s);
        dialog.field(Table::Punches, u"TIME1"_s)->setText(u"3"_s);
        QTest::mouseClick(dialog.findChild<QPushButton*>(u"OK"_s), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        const QStringList shown = m_fixture.prompt().shown;
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(
                     u"error: La configuration « EXCEL POINTAGE » n'a pas été enregistrée.\n"_s),
                 qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(u"configuration refusée par le test"_s), qPrintable(shown.first()));
        // The staff table went on its own; the punch table is as it was, its field as typed.
        QCOMPARE(mapping(u"GRID_EFFECTIF"_s), QStringList{u"4,2,3,1,8,6,11"_s});
        QCOMPARE(mapping(u"GRID_POINTAGE"_s), QStringList{u"1,2,255,255"_s});
        QCOMPARE(dialog.field(Table::Punches, u"TIME1"_s)->text(), u"3"_s);
        const QString folder = screenshotFolder();
        if (!folder.isEmpty())
            QVERIFY(dialog.grab().save(folder + u"/column_mapping_refused.png"_s));
    }
    QVERIFY(m_fixture.exec(u"DROP TRIGGER T_GRID_REFUS"_s));
    QVERIFY(m_fixture.exec(u"DROP EXCEPTION E_GRID_REFUS"_s));
}

void TestStaffSheets::configurationCommandOpensTheDialog()
{
    ModalDriver driver;
    QString title;
    driver.expect([&](QDialog* dialog) {
        title = dialog->windowTitle();
        QCOMPARE(dialog->objectName(), u"F_GRID_Chargement_Excel"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"OK"_s), Qt::LeftButton);
    });
    showColumnMappingDialog(m_fixture.data(), nullptr);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(title, u"Configuration Excel"_s);
}

void TestStaffSheets::importButtonAsksAfterReadingThenStores()
{
    QVERIFY(addStaff(m_fixture, u"050"_s, u"ANCIEN"_s));
    const QString file = m_dir->filePath(u"effectif.csv"_s);
    QVERIFY(writeCsv(file, {Headings, u"P1;Siège;Atelier;100;benali;amine;;;;;agent"_s,
                            u"P1;Siège;Atelier;050;doublon;x;;;;;y"_s}));
    auto screen = openStaff();
    ScriptedPrompt& prompt = m_fixture.prompt();
    m_fixture.data().setEFFECTIF_REMPLACER(true);
    prompt.fileAnswers = {file};
    prompt.choiceAnswers = {Prompt::Choice::No};
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Import_Excel"_s), Qt::LeftButton);
    QCOMPARE(prompt.unscripted, 0);
    QCOMPARE(prompt.shown.size(), 3);
    QCOMPARE(prompt.shown.at(0), u"file: Import Excel"_s);
    QCOMPARE(
        prompt.shown.at(1),
        u"choose: Remplacer l'effectif ?\n\n1 employé, 0 pointage, 0 ligne journalière et 0 résultat mensuel"
        " seront supprimés.\n\nOui : remplacer ; Non : ajouter les lignes du fichier ; Annuler : ne rien importer."_s);
    QVERIFY2(prompt.shown.at(2).startsWith(u"summary: Import terminé.\n"_s), qPrintable(prompt.shown.at(2)));
    for (const QString& line : {u"Lignes lues : 2"_s, u"Effectif enregistré : 1"_s, u"Lignes ignorées : 1"_s,
                                u"  - ligne 3 : matricule « 050 » déjà présent dans l'effectif"_s})
        QVERIFY2(prompt.shown.at(2).contains(u'\n' + line), qPrintable(prompt.shown.at(2)));
    auto* list = screen->findChild<ListScreen*>();
    QCOMPARE(columnTexts(list->grid(), 0), (QStringList{u"050"_s, u"100"_s}));
    QCOMPARE(columnTexts(list->grid(), 1), (QStringList{u"ANCIEN"_s, u"BENALI"_s}));
}

void TestStaffSheets::importButtonRefusesADamagedFileBeforeAnyQuestion()
{
    QVERIFY(addStaff(m_fixture, u"050"_s, u"ANCIEN"_s));
    const QString file = m_dir->filePath(u"effectif.xlsx"_s);
    QFile damaged(file);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("PK\x03\x04 pas une archive");
    damaged.close();
    auto screen = openStaff();
    ScriptedPrompt& prompt = m_fixture.prompt();
    prompt.fileAnswers = {file};
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Import_Excel"_s), Qt::LeftButton);
    QCOMPARE(prompt.unscripted, 0);
    QCOMPARE(prompt.shown.size(), 2);
    QVERIFY2(prompt.shown.at(1).startsWith(u"error: ERREUR DE FICHIER.\n"_s), qPrintable(prompt.shown.at(1)));
    QVERIFY2(prompt.shown.at(1).contains(u"effectif.xlsx"_s), qPrintable(prompt.shown.at(1)));
    QCOMPARE(staffRows(), QStringList{u"050|ANCIEN|-|-|-|-|-|Matin_Soire|0"_s});
}

void TestStaffSheets::cancelledFileDialogChangesNothing()
{
    auto screen = openStaff();
    ScriptedPrompt& prompt = m_fixture.prompt();
    prompt.fileAnswers = {QString()};
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Import_Excel"_s), Qt::LeftButton);
    QCOMPARE(prompt.shown, QStringList{u"file: Import Excel"_s});
    QCOMPARE(prompt.unscripted, 0);
}

void TestStaffSheets::exportThenImportGivesTheSameStaff()
{
    QVERIFY(addStaff(m_fixture, u"0012"_s, u"BENALI"_s, u"AMINE"_s, u"P1"_s, 0, u"Matin_Soire"_s, u"AGENT"_s,
                     u"Siège Béjaïa"_s, u"Atelier 2"_s));
    QVERIFY(addStaff(m_fixture, u"12"_s, u"SAIDI"_s, u"OMAR"_s, u"P2"_s, 0, u"Matin_Soire"_s, u"CHEF"_s,
                     u"Siège"_s, u"Direction"_s));
    QVERIFY(addStaff(m_fixture, u"A-7"_s, u"O'BRIEN"_s, {}, {}, 0, u"Matin_Soire"_s));
    const QStringList before = staffRows();
    auto screen = openStaff();
    ScriptedPrompt& prompt = m_fixture.prompt();
    const QString chosen = m_dir->filePath(u"effectif"_s);
    prompt.fileAnswers = {chosen};
    prompt.confirmAnswers = {true};
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Excel"_s), Qt::LeftButton);
    const QString file = chosen + u".xlsx"_s;
    QCOMPARE(prompt.shown, (QStringList{u"save: Transfert vers Excel | *.xlsx (*.xlsx) | EFFECTIF.xlsx"_s,
                                        u"confirm: [Confirmation] Ouvrir le fichier « %1 » ?"_s.arg(file)}));
    QCOMPARE(m_fixture.platform().log, QStringList{u"open "_s + file});

    // The workbook: captions, then one row per staff member, BLOC as a number.
    QString error;
    auto reader = sheets::openSheet(file, &error);
    QVERIFY2(reader, qPrintable(error));
    sheets::Row row;
    QVERIFY(reader->nextRow(row));
    QStringList captions;
    for (int c = 1; c <= 9; ++c)
        captions << row.cell(c).asText();
    QCOMPARE(captions.join(u','),
             u"MATRICULE,NOM,PRENOM,Fonction,ETABLISSEMENT,DEPARTEMENT,N° ZEZEZAVAZ,BLOC,TYPE TIMING"_s);
    QVERIFY(reader->nextRow(row));
    QCOMPARE(row.cell(1).kind, sheets::Cell::Kind::Text);
    QCOMPARE(row.cell(8).kind, sheets::Cell::Kind::Number);

    // Read back with the mapping of the export's columns, over an emptied register.
    QVERIFY(m_fixture.exec(u"UPDATE GRID_EFFECTIF SET MATRICULE = 1, NOM = 2, PRENOM = 3, FONCTION1 = 4,"
                           " ETABLISSEMENT = 5, DEPARTEMENT = 6, N_POINTEUS = 7"_s));
    prompt.shown.clear();
    m_fixture.data().setEFFECTIF_REMPLACER(true);
    prompt.fileAnswers = {file};
    prompt.choiceAnswers = {Prompt::Choice::Yes};
    prompt.confirmAnswers = {true};
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Import_Excel"_s), Qt::LeftButton);
    QCOMPARE(prompt.unscripted, 0);
    QVERIFY2(prompt.shown.last().contains(u"\nEffectif enregistré : 3"_s), qPrintable(prompt.shown.last()));
    QCOMPARE(staffRows(), before);
}

void TestStaffSheets::exportWritesTheRowsTheGridShows_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("every row") << QString() << QStringList{u"100"_s, u"200"_s, u"300"_s};
    QTest::newRow("rows the find box keeps") << u"SAIDI"_s << QStringList{u"200"_s};
    QTest::newRow("none kept") << u"personne"_s << QStringList();
}

void TestStaffSheets::exportWritesTheRowsTheGridShows()
{
    QFETCH(QString, search);
    QFETCH(QStringList, numbers);
    QVERIFY(addStaff(m_fixture, u"100"_s, u"BENALI"_s));
    QVERIFY(addStaff(m_fixture, u"200"_s, u"SAIDI"_s));
    QVERIFY(addStaff(m_fixture, u"300"_s, u"HADDAD"_s));
    auto screen = openStaff();
    auto* list = screen->findChild<ListScreen*>();
    list->findBox()->setText(search);
    const QString file = m_dir->filePath(u"effectif.xlsx"_s);
    m_fixture.prompt().fileAnswers = {file};
    m_fixture.prompt().confirmAnswers = {false};
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Excel"_s), Qt::LeftButton);
    QCOMPARE(m_fixture.prompt().unscripted, 0);
    if (numbers.isEmpty()) {
        // Nothing shown, nothing written: the user is told, no file with headers only.
        QCOMPARE(m_fixture.prompt().shown, QStringList{u"message: "_s + TF_T_EXEL::nothingToExport()});
        QVERIFY(!QFile::exists(file));
        return;
    }
    QString error;
    auto reader = sheets::openSheet(file, &error);
    QVERIFY2(reader, qPrintable(error));
    sheets::Row row;
    QVERIFY(reader->nextRow(row));
    QStringList written;
    while (reader->nextRow(row))
        written << row.cell(1).asText();
    QCOMPARE(written, numbers);
}

void TestStaffSheets::screenshots()
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    {
        TF_GRID_Chargement_Excel dialog(m_fixture.data());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(folder + u"/column_mapping.png"_s));
    }
    // The summary of an import with rows left out.
    QVERIFY(addStaff(m_fixture, u"050"_s, u"ANCIEN"_s));
    QStringList lines{Headings};
    for (int i = 0; i < 12; ++i)
        lines << u"P1;Siège;Atelier;%1;nom %2;prénom;;;;;agent"_s
                     .arg(i % 5 == 0 ? u"050"_s : QString::number(100 + i))
                     .arg(i);
    const QString file = m_dir->filePath(u"effectif.csv"_s);
    QVERIFY(writeCsv(file, lines));
    staff::StaffImport import(file);
    JobProgress progress;
    const DbRef db = m_fixture.data().db();
    QVERIFY(import.read(db, progress) && import.store(db, false, batchHolder(), 0, progress));
    JobSummary summary(u"Import terminé."_s, import.report().summaryLines(), Prompt::Kind::Information);
    summary.show();
    QVERIFY(QTest::qWaitForWindowExposed(&summary));
    QVERIFY(summary.grab().save(folder + u"/staff_import_summary.png"_s));
    auto screen = openStaff();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    QVERIFY(screen->grab().save(folder + u"/staff_after_import.png"_s));
}

QTEST_MAIN(TestStaffSheets)
#include "tst_staff_sheets.moc"
