// Schedule types with their lines, and public holidays, on the real database.
#include "schedules/HolidayProposal.h"
#include "schedules/HolidayProposalDialog.h"
#include "schedules/IslamicCalendar.h"
#include "schedules/ScheduleCells.h"
#include "schedules/TF_JOURS_FERIES.h"
#include "schedules/TF_TYPE_TIMING.h"
#include "tests/schedules/SchedulesFixture.h"
#include "tests/support/ModalDriver.h"
#include "ui/DateField.h"
#include "ui/list/GridFooter.h"
#include "ui/list/ListModel.h"
#include "ui/list/ListScreen.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QString Types = u"SELECT TYPE_TIMING1 FROM TYPE_TIMING ORDER BY 1"_s;
const QString Lines = u"SELECT TYPE_TIMING1, NOM_TIMING, DEBUT, FIN FROM TYPE_TIMING_LIG ORDER BY 1, 2, 3"_s;
const QString Holidays = u"SELECT DATES, FETES FROM JOURS_FERIES ORDER BY 1"_s;

void click(QWidget* window, const QString& button)
{
    QTest::mouseClick(child<QToolButton>(window, button), Qt::LeftButton);
}

void fillLine(QDialog* editor, const QString& timing, QDate debut, QDate fin)
{
    auto* list = child<QComboBox>(editor, u"NOM_TIMING"_s);
    list->setCurrentIndex(list->findText(timing));
    child<DateField>(editor, u"DEBUT"_s)->setValue(debut);
    child<DateField>(editor, u"FIN"_s)->setValue(fin);
}

} // namespace

class TestTypeTiming : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void linesFollowTheCurrentType();
    void lineEditorOffersEverySchedule();
    void matinSoireIsNeverChanged();
    void refusedSaveLeavesListsAsStored_data();
    void refusedSaveLeavesListsAsStored();
    void noAtEitherConfirmationKeepsTheRow_data();
    void noAtEitherConfirmationKeepsTheRow();
    void holidayDuplicateDateIsRefused();
    void proposedHolidaysAreWrittenOnlyWhenAccepted_data();
    void proposedHolidaysAreWrittenOnlyWhenAccepted();
    void ramadanPeriodAddsItsLinesOnceConfirmed_data();
    void ramadanPeriodAddsItsLinesOnceConfirmed();
    void screenshots();

private:
    std::unique_ptr<TF_TYPE_TIMING> openTypes();
    SchedulesFixture m_fixture;
};

void TestTypeTiming::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.restore(&error), qPrintable(error));
}

void TestTypeTiming::init()
{
    QString error;
    QVERIFY2(m_fixture.reset(&error), qPrintable(error));
}

void TestTypeTiming::cleanupTestCase()
{
    m_fixture.release();
}

std::unique_ptr<TF_TYPE_TIMING> TestTypeTiming::openTypes()
{
    auto window = std::make_unique<TF_TYPE_TIMING>(m_fixture.data());
    window->resize(900, 420);
    window->show();
    return window;
}

void TestTypeTiming::linesFollowTheCurrentType()
{
    auto window = openTypes();
    QCOMPARE(window->windowTitle(), u"TYPE TIMING"_s);
    QVERIFY(child<QToolButton>(window.get(), u"B_Ajoutter_TTYPE_TAYMING_LIG"_s));
    QVERIFY(clickRow(window->types()->grid(), u"Matin_Soire"_s));
    QCOMPARE(window->lines()->model()->rowCount(), 2);
    QCOMPARE(window->lines()->proxy()->index(0, 0).data().toString(), u"Matin"_s);
    QCOMPARE(window->lines()->proxy()->index(0, 2).data().toString(), u"01/01/3000"_s);

    // A line added to the built-in type belongs to it.
    ModalDriver driver;
    QString title;
    driver.expect([&](QDialog* editor) {
        title = editor->windowTitle();
        fillLine(editor, u"JOUR"_s, QDate(2024, 7, 1), QDate());
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    click(window.get(), u"B_Ajoutter_TTYPE_TAYMING_LIG"_s);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(title, u"Ajouter / Modifier Type Timing Lig"_s);
    QCOMPARE(m_fixture.rows(u"SELECT TYPE_TIMING1, DEBUT, FIN FROM TYPE_TIMING_LIG WHERE NOM_TIMING = 'JOUR'"
                            " ORDER BY 1"_s),
             (QStringList{u"JOUR|2000-01-01|3000-01-01"_s, u"Matin_Soire|2024-07-01|"_s}));
    QCOMPARE(window->lines()->model()->rowCount(), 3);
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (!buildDir.isEmpty())
        QVERIFY(window->grab().save(buildDir + u"/screenshots/F_TYPE_TIMING_RAMADAN.png"_s));

    QVERIFY(clickRow(window->types()->grid(), u"JOUR"_s));
    QCOMPARE(window->lines()->model()->rowCount(), 1);
    // Ordered by the first day, then the schedule.
    QVERIFY(clickRow(window->types()->grid(), u"Matin_Soire"_s));
    QCOMPARE(window->lines()->proxy()->index(2, 0).data().toString(), u"JOUR"_s);
}

void TestTypeTiming::lineEditorOffersEverySchedule()
{
    QVERIFY(m_fixture.exec(u"INSERT INTO TIMING (NOM_TIMING) VALUES ('NUIT')"_s));
    auto window = openTypes();
    QVERIFY(clickRow(window->types()->grid(), u"JOUR"_s));
    QVERIFY(clickRow(window->lines()->grid(), u"JOUR"_s));
    ModalDriver driver;
    QStringList offered;
    QString shown;
    driver.expect([&](QDialog* editor) {
        auto* list = child<QComboBox>(editor, u"NOM_TIMING"_s);
        for (int i = 0; i < list->count(); ++i)
            offered << list->itemText(i);
        shown = list->currentText();
        fillLine(editor, u"NUIT"_s, QDate(2024, 1, 1), QDate(2024, 6, 30));
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    click(window.get(), u"B_Modifier_TYPE_TAYMING_LIG"_s);
    QCOMPARE(offered, (QStringList{u"JOUR"_s, u"Matin"_s, u"NUIT"_s, u"Soire"_s}));
    QCOMPARE(shown, u"JOUR"_s);
    QCOMPARE(
        m_fixture.rows(u"SELECT NOM_TIMING, DEBUT, FIN FROM TYPE_TIMING_LIG WHERE TYPE_TIMING1 = 'JOUR'"_s),
        QStringList{u"NUIT|2024-01-01|2024-06-30"_s});
}

void TestTypeTiming::matinSoireIsNeverChanged()
{
    auto window = openTypes();
    QVERIFY(clickRow(window->types()->grid(), u"Matin_Soire"_s));
    const QStringList types = m_fixture.column(Types);
    ModalDriver driver;
    click(window.get(), u"B_Modifier_TYPE_TAYMING1"_s);
    QTest::mouseDClick(window->types()->grid()->viewport(), Qt::LeftButton, {},
                       window->types()->grid()->visualRect(window->types()->grid()->currentIndex()).center());
    QCOMPARE(driver.handled() + driver.leftOpen(), 0); // no editor opens
    m_fixture.prompt().confirmAnswers = {true, true};
    click(window.get(), u"B_Suppriner_TYPE_TAYMING1"_s);
    // Each refusal says why, and nothing is asked.
    const QString notModified =
        u"message: Le type « Matin_Soire » est fourni avec le programme : il ne peut pas être modifié."_s;
    const QString notDeleted =
        u"message: Le type « Matin_Soire » est fourni avec le programme : il ne peut pas être supprimé."_s;
    QCOMPARE(m_fixture.prompt().shown, (QStringList{notModified, notModified, notDeleted}));
    QCOMPARE(m_fixture.prompt().confirmAnswers.size(), 2);
    QCOMPARE(m_fixture.column(Types), types);
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM TYPE_TIMING_LIG WHERE TYPE_TIMING1 = 'Matin_Soire'"_s)
                 .toInt(),
             2);
    m_fixture.prompt().shown.clear();

    // Nor can another type take its name once it is gone.
    QVERIFY(m_fixture.exec(u"DELETE FROM TYPE_TIMING WHERE TYPE_TIMING1 = 'Matin_Soire'"_s));
    window->types()->reload();
    QVERIFY(clickRow(window->types()->grid(), u"JOUR"_s));
    for (const QString& button : {u"B_Ajoutter_TYPE_TAYMING1"_s, u"B_Modifier_TYPE_TAYMING1"_s}) {
        driver.expect([&](QDialog* editor) {
            auto* name = child<QLineEdit>(editor, u"TYPE_TIMING1"_s);
            name->clear();
            QTest::keyClicks(name, u"Matin_Soire"_s);
            QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
        });
        click(window.get(), button);
    }
    QCOMPARE(driver.handled(), 2);
    QCOMPARE(m_fixture.column(Types), QStringList{u"JOUR"_s});
    const QString reserved =
        u"message: Le type « Matin_Soire » appartient au programme : il ne peut être ni créé ni"
        " donné à un autre type."_s;
    QCOMPARE(m_fixture.prompt().shown, (QStringList{reserved, reserved}));
}

void TestTypeTiming::refusedSaveLeavesListsAsStored_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name"); // typed type name, or the line's schedule
    QTest::addColumn<QDate>("debut");  // line editor only
    QTest::addColumn<QString>("shown");
    const QString obligatory = u"message: Le champ « %1 » est obligatoire."_s;
    QTest::newRow("new type without a name")
        << u"B_Ajoutter_TYPE_TAYMING1"_s << u"  "_s << QDate() << obligatory.arg(u"TYPE TIMING");
    QTest::newRow("new type named JOUR")
        << u"B_Ajoutter_TYPE_TAYMING1"_s << u"JOUR"_s << QDate() << u"message: « JOUR » existe déjà."_s;
    QTest::newRow("line repeating schedule and first day")
        << u"B_Ajoutter_TTYPE_TAYMING_LIG"_s << u"JOUR"_s << QDate(2000, 1, 1)
        << u"message: « JOUR » existe déjà."_s;
    QTest::newRow("line without a first day")
        << u"B_Ajoutter_TTYPE_TAYMING_LIG"_s << u"Matin"_s << QDate() << obligatory.arg(u"DEBUT");
    QTest::newRow("line without a schedule")
        << u"B_Ajoutter_TTYPE_TAYMING_LIG"_s << QString() << QDate(2024, 1, 1) << obligatory.arg(u"TIMING");
}

void TestTypeTiming::refusedSaveLeavesListsAsStored()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QDate, debut);
    QFETCH(QString, shown);
    auto window = openTypes();
    QVERIFY(clickRow(window->types()->grid(), u"JOUR"_s));
    const QStringList types = m_fixture.column(Types);
    const QStringList lines = m_fixture.rows(Lines);
    ModalDriver driver;
    bool stayedOpen = false;
    driver.expect([&](QDialog* editor) {
        if (auto* typeName = editor->findChild<QLineEdit*>(u"TYPE_TIMING1"_s))
            QTest::keyClicks(typeName, name);
        else
            fillLine(editor, name, debut, QDate(2024, 12, 31));
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
        stayedOpen = editor->isVisible();
        editor->reject();
    });
    click(window.get(), button);
    QCOMPARE(driver.handled(), 1);
    QVERIFY(stayedOpen);
    QCOMPARE(m_fixture.prompt().shown, QStringList{shown});
    QCOMPARE(m_fixture.column(Types), types);
    QCOMPARE(m_fixture.rows(Lines), lines);
    QCOMPARE(window->types()->model()->rowCount(), 2);
    QCOMPARE(window->types()->currentRecord().value(u"TYPE_TIMING1"_s).toString(), u"JOUR"_s);
    QCOMPARE(window->lines()->model()->rowCount(), 1);
}

void TestTypeTiming::noAtEitherConfirmationKeepsTheRow_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("deleted");
    for (const QString& what : {u"type"_s, u"line"_s, u"holiday"_s}) {
        QTest::addRow("%s, No at the first", qPrintable(what)) << what << QList<bool>{false} << false;
        QTest::addRow("%s, No at the second", qPrintable(what)) << what << QList<bool>{true, false} << false;
        QTest::addRow("%s, Yes twice", qPrintable(what)) << what << QList<bool>{true, true} << true;
    }
}

void TestTypeTiming::noAtEitherConfirmationKeepsTheRow()
{
    QFETCH(QString, what);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, deleted);
    QVERIFY(m_fixture.exec(
        u"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES ('2024-05-01', 'Fete du Travail')"_s));
    const QStringList types = m_fixture.column(Types);
    const QStringList lines = m_fixture.rows(Lines);
    const QStringList holidays = m_fixture.rows(Holidays);
    m_fixture.prompt().confirmAnswers = answers;
    QString key;
    if (what == u"holiday"_s) {
        TF_JOURS_FERIES window(m_fixture.data());
        window.show();
        QVERIFY(clickRow(window.holidays()->grid(), u"01/05/2024"_s));
        click(&window, u"B_Suppriner_JOURS_FERIES"_s);
        key = u"01/05/2024"_s;
        QCOMPARE(window.holidays()->model()->rowCount(), deleted ? 0 : 1);
    } else {
        auto window = openTypes();
        QVERIFY(clickRow(window->types()->grid(), u"JOUR"_s));
        if (what == u"line"_s)
            QVERIFY(clickRow(window->lines()->grid(), u"JOUR"_s));
        click(window.get(),
              what == u"type"_s ? u"B_Suppriner_TYPE_TAYMING1"_s : u"B_Suppriner_TYPE_TAYMING_LIG"_s);
        key = u"JOUR"_s;
        // Deleting the type makes "Matin_Soire" current, with its two lines.
        QCOMPARE(window->lines()->model()->rowCount(), !deleted ? 1 : what == u"type"_s ? 2 : 0);
    }
    // Deleting the type names the line that goes with it.
    const QString effects =
        what == u"type"_s ? u"\n\n1 ligne(s) de ce type seront supprimée(s)."_s : QString();
    QCOMPARE(m_fixture.prompt().shown,
             QStringList(answers.size(), u"confirm: Confirmez la Suppression ?  "_s + key + effects));
    QCOMPARE(m_fixture.prompt().unscripted, 0);
    QCOMPARE(m_fixture.column(Types).size(), types.size() - (deleted && what == u"type"_s ? 1 : 0));
    QCOMPARE(m_fixture.rows(Lines).size(), lines.size() - (deleted && what != u"holiday"_s ? 1 : 0));
    QCOMPARE(m_fixture.rows(Holidays).size(), holidays.size() - (deleted && what == u"holiday"_s ? 1 : 0));
}

void TestTypeTiming::proposedHolidaysAreWrittenOnlyWhenAccepted_data()
{
    QTest::addColumn<QString>("closing");
    QTest::newRow("accepted") << u"B_Accepter"_s;
    QTest::newRow("cancelled") << u"B_Annuler"_s;
}

void TestTypeTiming::proposedHolidaysAreWrittenOnlyWhenAccepted()
{
    QFETCH(QString, closing);
    const bool accepted = closing == u"B_Accepter";
    TF_JOURS_FERIES window(m_fixture.data());
    window.show();
    const QList<holidays::ProposedHoliday> proposal =
        holidays::proposeHolidays(holidays::Country::Algeria, 2027);
    QDate moharram;
    ModalDriver driver;
    QStringList states;
    int rowsBeforeClosing = -1;
    driver.expect([&](QDialog* dialog) {
        auto* proposer = qobject_cast<HolidayProposalDialog*>(dialog);
        QVERIFY(proposer);
        child<QComboBox>(dialog, u"PAYS"_s)->setCurrentIndex(0);
        child<QSpinBox>(dialog, u"ANNEE"_s)->setValue(2027);
        auto* grid = child<QTableWidget>(dialog, u"G_PROPOSITION"_s);
        QCOMPARE(grid->rowCount(), proposal.size());
        const auto rowOf = [&](const QString& name) {
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 1)->text() == name)
                    return r;
            return -1;
        };
        const int fitr = rowOf(u"Aïd el-Fitr (1er jour)"_s);
        const int awal = rowOf(u"Awal Moharram"_s);
        QVERIFY(fitr >= 0 && awal >= 0);
        QCOMPARE(grid->item(fitr, 2)->text(), u"estimée"_s);
        QCOMPARE(grid->item(rowOf(u"Jour de l'An"_s), 2)->text(), u"fixe"_s);
        grid->selectRow(fitr);
        QTest::mouseClick(child<QPushButton>(dialog, u"B_Confirmer"_s), Qt::LeftButton);
        grid->selectRow(awal);
        QTest::mouseClick(child<QPushButton>(dialog, u"B_Jour_Suivant"_s), Qt::LeftButton);
        moharram = proposal.at(awal).date.addDays(1);
        QCOMPARE(grid->item(awal, 0)->text(), moharram.toString(u"dd/MM/yyyy"_s));
        for (int r = 0; r < grid->rowCount(); ++r)
            states << proposer->stateOf(r);
        rowsBeforeClosing = m_fixture.rows(Holidays).size();
        const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
        if (accepted && !buildDir.isEmpty() && QDir().mkpath(buildDir + u"/screenshots"_s))
            QVERIFY(dialog->grab().save(buildDir + u"/screenshots/F_PROPOSER_FETES.png"_s));
        QTest::mouseClick(child<QPushButton>(dialog, closing), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(&window, u"B_Proposer_Fetes"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(states.count(u"confirmée"_s), 2);
    QCOMPARE(states.count(u"fixe"_s), 5);
    QCOMPARE(rowsBeforeClosing, 0); // nothing written before "Accepter"
    const QStringList stored = m_fixture.rows(Holidays);
    QCOMPARE(stored.size(), accepted ? proposal.size() : 0);
    QCOMPARE(window.holidays()->model()->rowCount(), stored.size());
    if (accepted) {
        QVERIFY(stored.contains(moharram.toString(u"yyyy-MM-dd"_s) + u"|Awal Moharram"_s));
        QCOMPARE(m_fixture.prompt().shown.value(0).section(u'\n', 0, 1),
                 u"summary: Fêtes de l'année 2027\nJours fériés ajoutés : %1"_s.arg(proposal.size()));
    }
}

void TestTypeTiming::ramadanPeriodAddsItsLinesOnceConfirmed_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void TestTypeTiming::ramadanPeriodAddsItsLinesOnceConfirmed()
{
    QFETCH(bool, confirmed);
    const QStringList before = m_fixture.rows(Lines);
    auto window = openTypes();
    QVERIFY(clickRow(window->types()->grid(), u"JOUR"_s));
    m_fixture.prompt().confirmAnswers = {confirmed};
    const holidays::DayRange ramadan = holidays::ramadanOf(2027);
    ModalDriver driver;
    driver.expect([&](QDialog* dialog) {
        child<QSpinBox>(dialog, u"ANNEE"_s)->setValue(2027);
        QCOMPARE(child<DateField>(dialog, u"DEBUT"_s)->value().toDate(), ramadan.first);
        QCOMPARE(child<DateField>(dialog, u"FIN"_s)->value().toDate(), ramadan.last);
        auto* timing = child<QComboBox>(dialog, u"NOM_TIMING"_s);
        timing->setCurrentIndex(timing->findText(u"Matin"_s));
        const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
        if (confirmed && !buildDir.isEmpty() && QDir().mkpath(buildDir + u"/screenshots"_s))
            QVERIFY(dialog->grab().save(buildDir + u"/screenshots/F_PERIODE_RAMADAN.png"_s));
        QTest::mouseClick(child<QPushButton>(dialog, u"B_OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(window.get(), u"B_Periode_Ramadan"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(m_fixture.prompt().shown.size(), 1);
    QVERIFY2(m_fixture.prompt().shown.at(0).startsWith(u"confirm: Type « JOUR »\nRamadan du "_s),
             qPrintable(m_fixture.prompt().shown.at(0)));
    if (!confirmed) {
        QCOMPARE(driver.leftOpen(), 1); // the window stays for another try
        QCOMPARE(m_fixture.rows(Lines), before);
        return;
    }
    const auto iso = [](const QDate& d) { return d.toString(u"yyyy-MM-dd"_s); };
    QStringList expected = before;
    expected.removeAll(u"JOUR|JOUR|2000-01-01|3000-01-01"_s);
    expected << u"JOUR|JOUR|2000-01-01|%1"_s.arg(iso(ramadan.first.addDays(-1)))
             << u"JOUR|JOUR|%1|3000-01-01"_s.arg(iso(ramadan.last.addDays(1)))
             << u"JOUR|Matin|%1|%2"_s.arg(iso(ramadan.first), iso(ramadan.last));
    expected.sort();
    QCOMPARE(m_fixture.rows(Lines), expected);
    QCOMPARE(window->lines()->model()->rowCount(), 3);
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (!buildDir.isEmpty())
        QVERIFY(window->grab().save(buildDir + u"/screenshots/F_TYPE_TIMING_RAMADAN.png"_s));
}

void TestTypeTiming::holidayDuplicateDateIsRefused()
{
    QVERIFY(m_fixture.exec(
        u"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES ('2024-05-01', 'Fete du Travail')"_s));
    TF_JOURS_FERIES window(m_fixture.data());
    window.show();
    QCOMPARE(window.windowTitle(), u"JOURS FERIES"_s);
    ModalDriver driver;
    QString title;
    const auto add = [&](QDate date, const QString& name) {
        driver.expect([&, date, name](QDialog* editor) {
            title = editor->windowTitle();
            child<DateField>(editor, u"DATES"_s)->setValue(date);
            QTest::keyClicks(child<QLineEdit>(editor, u"FETES"_s), name);
            QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
        });
        click(&window, u"B_Ajoutter_JOURS_FERIES"_s);
    };
    add(QDate(2024, 5, 1), u"Autre"_s); // the day is taken
    add(QDate(), u"Sans date"_s);       // no day
    add(QDate(2025, 5, 1), u"Fete du Travail"_s);
    QCOMPARE(driver.handled(), 3);
    QCOMPARE(title, u" Ajouter / Modifier Jours Fériés"_s);
    QCOMPARE(m_fixture.prompt().shown, (QStringList{u"message: « 01/05/2024 » existe déjà."_s,
                                                    u"message: Le champ « DATE » est obligatoire."_s}));
    QCOMPARE(m_fixture.rows(Holidays),
             (QStringList{u"2024-05-01|Fete du Travail"_s, u"2025-05-01|Fete du Travail"_s}));
    QCOMPARE(window.holidays()->footer()->text(0), u"2"_s);

    // Changing the day moves the holiday.
    QVERIFY(clickRow(window.holidays()->grid(), u"01/05/2025"_s));
    driver.expect([&](QDialog* editor) {
        child<DateField>(editor, u"DATES"_s)->setValue(QDate(2025, 5, 2));
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    click(&window, u"B_Modifier_JOURS_FERIES"_s);
    QCOMPARE(m_fixture.rows(Holidays),
             (QStringList{u"2024-05-01|Fete du Travail"_s, u"2025-05-02|Fete du Travail"_s}));
    QTest::mouseClick(child<QPushButton>(&window, u"Fermer"_s), Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

void TestTypeTiming::screenshots()
{
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (buildDir.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    const QString folder = buildDir + u"/screenshots"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(m_fixture.exec(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('EQUIPE NUIT')"_s));
    QVERIFY(m_fixture.insertLine(u"JOUR"_s, u"Matin"_s, QDate(2024, 7, 1), QDate(2024, 8, 31)));
    QVERIFY(m_fixture.insertLine(u"JOUR"_s, u"Soire"_s, QDate(2024, 9, 1), QDate(3000, 1, 1)));
    for (const auto& [date, name] : {std::pair{"2024-01-01", "Nouvel An"},
                                     {"2024-05-01", "Fete du Travail"},
                                     {"2024-07-05", "Fete de l'Independance"},
                                     {"2024-11-01", "Revolution"}})
        QVERIFY(m_fixture.exec(u"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES (?, ?)"_s,
                               {QString::fromLatin1(date), QString::fromLatin1(name)}));
    auto window = openTypes();
    QVERIFY(clickRow(window->types()->grid(), u"JOUR"_s));
    QVERIFY(window->grab().save(folder + u"/F_TYPE_TIMING.png"_s));
    ModalDriver driver;
    driver.expect([&](QDialog* editor) {
        QVERIFY(editor->grab().save(folder + u"/F_Ajouter_Modifier_TYPE_TIMING_LIG.png"_s));
        QTest::mouseClick(child<QPushButton>(editor, u"Annuler"_s), Qt::LeftButton);
    });
    click(window.get(), u"B_Modifier_TYPE_TAYMING_LIG"_s);
    TF_JOURS_FERIES holidays(m_fixture.data());
    holidays.show();
    QVERIFY(holidays.grab().save(folder + u"/F_JOURS_FERIES.png"_s));
    QCOMPARE(driver.handled(), 1);
}

QTEST_MAIN(TestTypeTiming)
#include "tst_typetiming.moc"
