// The spreadsheet commands of the attendance screen on a fresh database, offscreen:
// "Import" of punches on the page "RESULTAT", and the export of the monthly and daily grids.
#include "app/AttendanceTab.h"
#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/AttendanceScreen.h"
#include "sheets/read/SheetReader.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/SheetFiles.h"

#include <QDir>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

class TestAttendanceSheets : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void importButtonReadsAsksStoresAndComputes();
    void impossibleDateStopsBeforeTheQuestion();
    void replaceAnswerDecidesThePreviousPunches_data();
    void replaceAnswerDecidesThePreviousPunches();
    void exportWritesTheShownColumnsAndRows_data();
    void exportWritesTheShownColumnsAndRows();

private:
    void staffAndSchedule();
    AttendanceScreen* openScreen();

    std::unique_ptr<ScreenFixture> m_fx;
    std::unique_ptr<QWidget> m_screen;
};

void TestAttendanceSheets::init()
{
    m_fx = std::make_unique<ScreenFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
}

void TestAttendanceSheets::cleanup()
{
    m_screen.reset();
    m_fx.reset();
}

void TestAttendanceSheets::staffAndSchedule()
{
    m_fx->sql(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('T_JOUR')"_s);
    m_fx->sql(
        u"INSERT INTO TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES ('T_JOUR', 'JOUR', ?, ?)"_s,
        {QDate(2000, 1, 1), QDate(3000, 1, 1)});
    for (const auto& [matricule, nom] : {std::pair{u"101"_s, u"AMRANI"_s}, std::pair{u"102"_s, u"BENALI"_s}})
        m_fx->sql(u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE, TYPE_TIMING1, ETABLISSEMENT, "
                  u"DEPARTEMENT, "
                  "N_POINTEUS) VALUES (?, ?, 'Karim', 0, 'T_JOUR', 'Siège', 'Atelier', '1')"_s,
                  {matricule, nom});
}

AttendanceScreen* TestAttendanceSheets::openScreen()
{
    m_screen.reset(createAttendanceScreen(m_fx->data(), nullptr));
    auto* screen = qobject_cast<AttendanceScreen*>(m_screen.get());
    if (!screen)
        return nullptr;
    screen->resize(1400, 820);
    screen->show();
    return QTest::qWaitForWindowExposed(screen) ? screen : nullptr;
}

void TestAttendanceSheets::importButtonReadsAsksStoresAndComputes()
{
    staffAndSchedule();
    const QString file = m_fx->dir().filePath(u"pointages.xlsx"_s);
    QVERIFY(writeXlsx(file, {{u"MATRICULE"_s, u"DATE/TEMPS"_s},
                             {101, QDateTime(QDate(2025, 6, 2), QTime(7, 55), Qt::UTC)},
                             {101, QDateTime(QDate(2025, 6, 2), QTime(17, 10), Qt::UTC)},
                             {102, u"03/06/2025 08:30:00"_s},
                             {102, u"03/06/2025 17:00:00"_s}}));
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    screen->pages()->setCurrentIndex(1);
    m_fx->prompt().fileAnswers = {file};
    m_fx->prompt().choiceAnswers = {Prompt::Choice::Yes};
    QTest::mouseClick(screen->findChild<QToolButton*>(u"Import"_s), Qt::LeftButton);
    QCOMPARE(m_fx->prompt().unscripted, 0);
    QCOMPARE(m_fx->prompt().shown.size(), 3);
    QCOMPARE(m_fx->prompt().shown.at(0), u"file: Import Excel"_s);
    QCOMPARE(m_fx->prompt().shown.at(1), u"choose: Supprimer les Pointages Précedent ?  "_s);
    const QString summary = m_fx->prompt().shown.at(2);
    QVERIFY2(summary.startsWith(u"summary: Import terminé.\n"_s), qPrintable(summary));
    for (const QString& line :
         {u"Lignes lues : 4"_s, u"Pointages enregistrés : 4"_s, u"Lignes ignorées : 0"_s,
          u"Pointages de remplissage : 58"_s, u"Lignes journalières : 60"_s, u"Lignes mensuelles : 2"_s})
        QVERIFY2(summary.contains(u'\n' + line), qPrintable(summary));
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'O'"_s), 4);
    // The grids show what the import computed.
    QCOMPARE(screen->dailyRows().rowCount(), 60);
    QCOMPARE(screen->monthlyRows().rowCount(), 2);
    QCOMPARE(screen->punches().rowCount(), 4);

    const QString build = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (!build.isEmpty() && QDir().mkpath(build + u"/screenshots"_s))
        QVERIFY(screen->grab().save(build + u"/screenshots/attendance_after_import.png"_s));
}

void TestAttendanceSheets::impossibleDateStopsBeforeTheQuestion()
{
    staffAndSchedule();
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('101', ?, NULL)"_s,
              {toDbDateTime(QDateTime(QDate(2025, 5, 5), QTime(8, 0), Qt::UTC))});
    const QString file = m_fx->dir().filePath(u"pointages.csv"_s);
    QVERIFY(writeCsv(file, {u"MATRICULE;TEMPS"_s, u"101;02/06/2025 08:00"_s, u"102;30/02/2025 08:00"_s}));
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    m_fx->prompt().fileAnswers = {file};
    QTest::mouseClick(screen->findChild<QToolButton*>(u"Import"_s), Qt::LeftButton);
    QCOMPARE(m_fx->prompt().unscripted, 0);
    QCOMPARE(m_fx->prompt().shown.size(), 2);
    QCOMPARE(m_fx->prompt().shown.at(1),
             u"error: ERREUR DE FICHIER.\nFichier « %1 », ligne 3, colonne B : « 30/02/2025 08:00 » n'est "
             u"pas une date"
             " (jour/mois/année heure:minute:seconde)"_s.arg(QDir::toNativeSeparators(file)));
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE"_s), 1);
}

void TestAttendanceSheets::replaceAnswerDecidesThePreviousPunches_data()
{
    QTest::addColumn<Prompt::Choice>("answer");
    QTest::addColumn<int>("previous"); // the punch stored before the import, still there
    QTest::addColumn<int>("imported");
    QTest::addColumn<QString>("last");
    QTest::newRow("Oui replaces") << Prompt::Choice::Yes << 0 << 2 << u"summary: Import terminé."_s;
    QTest::newRow("Non adds") << Prompt::Choice::No << 1 << 2 << u"summary: Import terminé."_s;
    QTest::newRow("Annuler stores nothing")
        << Prompt::Choice::Cancel << 1 << 0 << u"message: Import annulé : la base n'a pas été modifiée."_s;
}

void TestAttendanceSheets::replaceAnswerDecidesThePreviousPunches()
{
    QFETCH(Prompt::Choice, answer);
    QFETCH(int, previous);
    QFETCH(int, imported);
    QFETCH(QString, last);
    staffAndSchedule();
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('101', ?, NULL)"_s,
              {toDbDateTime(QDateTime(QDate(2025, 6, 4), QTime(8, 0), Qt::UTC))});
    m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('101', ?, 'N')"_s,
              {toDbDateTime(QDateTime(QDate(2025, 6, 5), QTime(12, 0), Qt::UTC))});
    const int rowsBefore = m_fx->count(u"SELECT COUNT(*) FROM POINTAGE"_s);
    const QString file = m_fx->dir().filePath(u"pointages.csv"_s);
    QVERIFY(writeCsv(file, {u"MATRICULE;TEMPS"_s, u"101;02/06/2025 08:00"_s, u"102;02/06/2025 08:05"_s}));
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    screen->pages()->setCurrentIndex(1);
    m_fx->prompt().fileAnswers = {file};
    m_fx->prompt().choiceAnswers = {answer};
    QTest::mouseClick(screen->findChild<QToolButton*>(u"Import"_s), Qt::LeftButton);
    QCOMPARE(m_fx->prompt().unscripted, 0);
    QCOMPARE(m_fx->prompt().shown.size(), 3);
    QCOMPARE(m_fx->prompt().shown.at(1), u"choose: Supprimer les Pointages Précedent ?  "_s);
    QVERIFY2(m_fx->prompt().shown.at(2).startsWith(last), qPrintable(m_fx->prompt().shown.at(2)));
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 IS NULL"_s), previous);
    QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'O'"_s), imported);
    if (answer == Prompt::Choice::Cancel) {
        // Not a row changed, nothing computed.
        QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE"_s), rowsBefore);
        QCOMPARE(
            m_fx->count(
                u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'N' AND TEMPS = '2025-06-05 12:00:00'"_s),
            1);
        QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE_P"_s), 0);
    } else {
        QCOMPARE(m_fx->count(u"SELECT COUNT(*) FROM POINTAGE_P"_s), 60);
    }
}

void TestAttendanceSheets::exportWritesTheShownColumnsAndRows_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("dateColumn"); // a caption whose cells are dates
    QTest::newRow("monthly grid") << u"B_Excel_RESULT"_s << u"RESULT.xlsx"_s << QString();
    QTest::newRow("daily grid") << u"B_Excel_POINTAGE_P"_s << u"RESULTAT.xlsx"_s << u"JOUR"_s;
}

void TestAttendanceSheets::exportWritesTheShownColumnsAndRows()
{
    QFETCH(QString, button);
    QFETCH(QString, proposed);
    QFETCH(QString, dateColumn);
    staffAndSchedule();
    for (const QString& when : {u"2025-06-02 07:55:00"_s, u"2025-06-02 17:10:00"_s})
        m_fx->sql(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('101', ?, NULL)"_s,
                  {toDbDateTime(QDateTime::fromString(when, u"yyyy-MM-dd HH:mm:ss"_s))});
    AttendanceScreen* screen = openScreen();
    QVERIFY(screen);
    screen->B_ChargerClick();
    const bool monthly = button == u"B_Excel_RESULT";
    screen->pages()->setCurrentIndex(monthly ? 0 : 1);
    AttendanceGrid* grid = monthly ? screen->monthlyGrid() : screen->dailyGrid();
    QVERIFY(grid->view()->model()->rowCount() > 0);

    const QString file = m_fx->dir().filePath(u"grille.xlsx"_s);
    m_fx->prompt().fileAnswers = {file};
    m_fx->prompt().confirmAnswers = {false};
    QTest::mouseClick(screen->findChild<QToolButton*>(button), Qt::LeftButton);
    QCOMPARE(m_fx->prompt().unscripted, 0);
    QCOMPARE(m_fx->prompt().shown.first(), u"save: Transfert vers Excel | *.xlsx (*.xlsx) | "_s + proposed);
    QCOMPARE(m_fx->platform().log, QStringList()); // "No": not opened

    QStringList shownCaptions;
    QList<int> shownColumns;
    const QHeaderView* header = grid->view()->horizontalHeader();
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v))) {
            shownColumns << header->logicalIndex(v);
            shownCaptions
                << grid->view()->model()->headerData(header->logicalIndex(v), Qt::Horizontal).toString();
        }
    QString error;
    auto reader = sheets::openSheet(file, &error);
    QVERIFY2(reader, qPrintable(error));
    QList<sheets::Row> rows;
    sheets::Row row;
    while (reader->nextRow(row))
        rows << row;
    QStringList captions;
    for (int c = 1; c <= rows.first().cells.size(); ++c)
        captions << rows.first().cell(c).asText();
    QCOMPARE(captions, shownCaptions);
    QVERIFY(!captions.contains(u"WEEKDAY1"_s));
    QCOMPARE(rows.size() - 1, grid->view()->model()->rowCount());
    // The first grid row, cell by cell as the grid shows it.
    for (int c = 0; c < shownCaptions.size(); ++c) {
        const sheets::Cell& cell = rows.at(1).cell(c + 1);
        const QString shown = grid->view()->model()->index(0, shownColumns.at(c)).data().toString();
        if (cell.kind == sheets::Cell::Kind::Text)
            QCOMPARE(cell.text, shown);
        else if (shown.isEmpty())
            QCOMPARE(cell.kind, sheets::Cell::Kind::Empty);
    }
    if (!dateColumn.isEmpty()) {
        const sheets::Cell& day = rows.at(1).cell(int(captions.indexOf(dateColumn)) + 1);
        QCOMPARE(day.kind, sheets::Cell::Kind::Number);
        QVERIFY(day.dateFormatted);
        const QString shownDay = grid->view()
                                     ->model()
                                     ->index(0, shownColumns.at(shownCaptions.indexOf(dateColumn)))
                                     .data()
                                     .toString();
        QCOMPARE(sheets::dateTimeFromSerial(day.number, false)->date().toString(u"dd/MM/yyyy"_s), shownDay);
    }
}

QTEST_MAIN(TestAttendanceSheets)
#include "tst_attendance_sheets.moc"
