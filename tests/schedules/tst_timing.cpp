// The schedules tab and its editor on the real database, through the real windows.
#include "schedules/SchedulesSql.h"
#include "schedules/TF_Ajouter_Modifier_TIMING.h"
#include "schedules/TF_TIMING.h"
#include "schedules/TF_TYPE_TIMING.h"
#include "tests/schedules/SchedulesFixture.h"
#include "tests/support/ModalDriver.h"
#include "ui/list/ListModel.h"
#include "ui/list/ListScreen.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlField>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QString Derived = u"SELECT FIN, DEBUT_C, FIN_C, DEBUT_BREAK_TIME_C, FIN_BREAK_TIME_C FROM TIMING"
                        " WHERE NOM_TIMING = 'T1'"_s;
const QString AllTimings =
    u"SELECT NOM_TIMING, DEBUT, DUREE, FIN, WEEKDAY1 FROM TIMING ORDER BY NOM_TIMING"_s;

void setTime(QDialog* editor, const QString& field, QTime time)
{
    child<QTimeEdit>(editor, field)->setTime(time);
}

// Sets every check mark of the day list to `wanted` by clicking the cells that differ.
void tickDays(TF_Ajouter_Modifier_TIMING* editor, const QStringList& wanted)
{
    QTableView* grid = editor->dayGrid();
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QModelIndex name = grid->model()->index(r, 0);
        const QModelIndex select = grid->model()->index(r, 1);
        const bool checked = select.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        if (checked != wanted.contains(name.data().toString()))
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(select).center());
    }
}

QStringList checkedDays(TF_Ajouter_Modifier_TIMING* editor)
{
    QStringList out;
    for (const schedules::WeekendDay& day : editor->days())
        if (day.select1)
            out << day.jour;
    return out;
}

} // namespace

class TestTiming : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void saveRuleStoresDerivedColumns_data();
    void saveRuleStoresDerivedColumns();
    void ratesReadAsPeopleTypeThem_data();
    void ratesReadAsPeopleTypeThem();
    void gridShowsTimesAndWeekendText();
    void dayListBuildsWeekday1_data();
    void dayListBuildsWeekday1();
    void sqlServerNumberingInTheEditor_data();
    void sqlServerNumberingInTheEditor();
    void builtInSchedulesKeepNameAndRow_data();
    void builtInSchedulesKeepNameAndRow();
    void refusedSaveIsSaidAndKeptInTheEditor_data();
    void refusedSaveIsSaidAndKeptInTheEditor();
    void noAtEitherConfirmationKeepsSchedule_data();
    void noAtEitherConfirmationKeepsSchedule();
    void renameCarriesIntoTypeLines();
    void screenshots();

private:
    std::unique_ptr<TF_TIMING> openTimings();
    void addTiming(const std::function<void(TF_Ajouter_Modifier_TIMING*)>& fill);
    SchedulesFixture m_fixture;
};

void TestTiming::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.restore(&error), qPrintable(error));
}

void TestTiming::init()
{
    QString error;
    QVERIFY2(m_fixture.reset(&error), qPrintable(error));
}

void TestTiming::cleanupTestCase()
{
    m_fixture.release();
}

std::unique_ptr<TF_TIMING> TestTiming::openTimings()
{
    auto window = std::make_unique<TF_TIMING>(m_fixture.data());
    window->resize(1280, 420);
    window->show();
    return window;
}

void TestTiming::addTiming(const std::function<void(TF_Ajouter_Modifier_TIMING*)>& fill)
{
    auto window = openTimings();
    ModalDriver driver;
    driver.expect([&](QDialog* dialog) {
        auto* editor = qobject_cast<TF_Ajouter_Modifier_TIMING*>(dialog);
        QVERIFY(editor);
        fill(editor);
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(window.get(), u"B_Ajoutter_TIMING"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
}

void TestTiming::saveRuleStoresDerivedColumns_data()
{
    QTest::addColumn<QTime>("debut");
    QTest::addColumn<QTime>("duree");
    QTest::addColumn<QTime>("breakStart");
    QTest::addColumn<QTime>("breakLength");
    QTest::addColumn<QString>("expected"); // FIN|DEBUT_C|FIN_C|DEBUT_BREAK_TIME_C|FIN_BREAK_TIME_C
    QTest::newRow("06:00 lasting 24 hours, no break")
        << QTime(6, 0) << QTime(0, 0) << QTime(0, 0) << QTime(0, 0)
        << u"06:00:00|1899-12-30 06:00:00|1899-12-31 06:00:00|1899-12-30 00:00:00|1899-12-30 00:00:00"_s;
    QTest::newRow("22:00 lasting 8 hours, break after midnight")
        << QTime(22, 0) << QTime(8, 0) << QTime(2, 0) << QTime(0, 30)
        << u"06:00:00|1899-12-30 22:00:00|1899-12-31 06:00:00|1899-12-31 02:00:00|1899-12-31 02:30:00"_s;
    QTest::newRow("08:00 lasting 9 hours, break 12:00 for 1 hour")
        << QTime(8, 0) << QTime(9, 0) << QTime(12, 0) << QTime(1, 0)
        << u"17:00:00|1899-12-30 08:00:00|1899-12-30 17:00:00|1899-12-30 12:00:00|1899-12-30 13:00:00"_s;
}

void TestTiming::saveRuleStoresDerivedColumns()
{
    QFETCH(QTime, debut);
    QFETCH(QTime, duree);
    QFETCH(QTime, breakStart);
    QFETCH(QTime, breakLength);
    QFETCH(QString, expected);
    QString title;
    QStringList defaultDays;
    bool feriesDefault = false;
    QString rate;
    addTiming([&](TF_Ajouter_Modifier_TIMING* editor) {
        title = editor->windowTitle();
        defaultDays = checkedDays(editor);
        feriesDefault = child<QCheckBox>(editor, u"JOURS_FERIES_INCLU"_s)->isChecked();
        rate = child<QLineEdit>(editor, u"PRIX_H"_s)->text();
        QTest::keyClicks(child<QLineEdit>(editor, u"NOM_TIMING"_s), u"T1"_s);
        setTime(editor, u"DEBUT"_s, debut);
        setTime(editor, u"DUREE"_s, duree);
        setTime(editor, u"DEBUT_BREAK_TIME"_s, breakStart);
        setTime(editor, u"DUREE_BREAK_TIME"_s, breakLength);
        child<QLineEdit>(editor, u"PRIX_H"_s)->clear(); // an empty rate is stored as 0
    });
    QCOMPARE(title, u"Ajouter / Modifier Timing"_s);
    QCOMPARE(defaultDays, (QStringList{u"Vendredi"_s, u"Samedi"_s}));
    QVERIFY(feriesDefault);
    QCOMPARE(rate, u"0.00"_s);
    QCOMPARE(m_fixture.rows(Derived), QStringList{expected});
    QCOMPARE(m_fixture.rows(u"SELECT PRIX_H, PRIX_H_B, WEEKDAY1, JOURS_FERIES_INCLU FROM TIMING"
                            " WHERE NOM_TIMING = 'T1'"_s),
             QStringList{u"0|0|5,6|1"_s});
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

void TestTiming::ratesReadAsPeopleTypeThem_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("decimal comma") << u"300,5"_s << u"300.5"_s << u"300.5"_s;
    QTest::newRow("decimal point") << u"300.5"_s << u"300.5"_s << u"300.5"_s;
    QTest::newRow("whole number") << u"300"_s << u"300"_s << u"300"_s;
    QTest::newRow("two decimals with a comma") << u"12,75"_s << u"12.75"_s << u"12.75"_s;
}

void TestTiming::ratesReadAsPeopleTypeThem()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QString text;
    addTiming([&](TF_Ajouter_Modifier_TIMING* editor) {
        QTest::keyClicks(child<QLineEdit>(editor, u"NOM_TIMING"_s), u"T2"_s);
        auto* rate = child<QLineEdit>(editor, u"PRIX_H_C"_s);
        rate->clear();
        QTest::keyClicks(rate, typed);
        // Leaving the field runs the validator's fix-up, where a comma used to become a group separator.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(rate, &leave);
        text = rate->text();
    });
    QCOMPARE(text, shown);
    QCOMPARE(m_fixture.rows(u"SELECT PRIX_H_C FROM TIMING WHERE NOM_TIMING = 'T2'"_s), QStringList{stored});
}

void TestTiming::gridShowsTimesAndWeekendText()
{
    auto window = openTimings();
    ListScreen* list = window->timings();
    QCOMPARE(window->windowTitle(), u"TIMING"_s);
    QCOMPARE(list->model()->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        headers << list->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers,
             (QStringList{u"TIMING"_s, u"MIN DEBUT"_s, u"DEBUT"_s, u"MAX DEBUT"_s, u"MIN FIN"_s, u"FIN"_s,
                          u"MAX FIN"_s, u"DUREE"_s, u"PRIX H"_s, u"JOURS FERIES"_s, u"WEEKDAY"_s}));
    QVERIFY(clickRow(list->grid(), u"Soire"_s));
    const int r = list->grid()->currentIndex().row();
    QCOMPARE(list->proxy()->index(r, 2).data().toString(), u"13:00:00"_s);
    QCOMPARE(list->proxy()->index(r, 5).data().toString(), u"17:00:00"_s);
    QCOMPARE(list->proxy()->index(r, 10).data().toString(), u"Dimanche , Samedi"_s); // "6,7"
    QVERIFY(!list->currentRecord().value(u"FIN_C"_s).isNull());                      // loaded, not shown
}

void TestTiming::dayListBuildsWeekday1_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("weekday1");
    QTest::addColumn<QString>("display");
    const QStringList all{u"Dimanche"_s, u"Lundi"_s,    u"Mardi"_s, u"Mercredi"_s,
                          u"Jeudi"_s,    u"Vendredi"_s, u"Samedi"_s};
    QTest::newRow("every day") << all << u"7,1,2,3,4,5,6"_s << all.join(u" , "_s);
    QTest::newRow("none") << QStringList() << QString() << QString();
    QTest::newRow("Sunday and Friday")
        << QStringList{u"Vendredi"_s, u"Dimanche"_s} << u"7,5"_s << u"Dimanche , Vendredi"_s;
    QTest::newRow("Friday and Saturday")
        << QStringList{u"Vendredi"_s, u"Samedi"_s} << u"5,6"_s << u"Vendredi , Samedi"_s;
}

void TestTiming::dayListBuildsWeekday1()
{
    QFETCH(QStringList, ticked);
    QFETCH(QString, weekday1);
    QFETCH(QString, display);
    auto window = openTimings();
    QVERIFY(clickRow(window->timings()->grid(), u"JOUR"_s));
    ModalDriver driver;
    QStringList names;
    driver.expect([&](QDialog* dialog) {
        auto* editor = qobject_cast<TF_Ajouter_Modifier_TIMING*>(dialog);
        for (const schedules::WeekendDay& day : editor->days())
            names << day.jour + u'=' + day.nomber;
        tickDays(editor, ticked);
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(window.get(), u"B_Modifier_TIMING"_s), Qt::LeftButton);
    QCOMPARE(names, (QStringList{u"Dimanche=7"_s, u"Lundi=1"_s, u"Mardi=2"_s, u"Mercredi=3"_s, u"Jeudi=4"_s,
                                 u"Vendredi=5"_s, u"Samedi=6"_s}));
    QCOMPARE(
        m_fixture.scalar(u"SELECT COALESCE(WEEKDAY1, '') FROM TIMING WHERE NOM_TIMING = 'JOUR'"_s).toString(),
        weekday1);
    ListScreen* list = window->timings();
    QCOMPARE(list->currentRecord().value(u"NOM_TIMING"_s).toString(), u"JOUR"_s);
    QCOMPARE(list->proxy()->index(list->grid()->currentIndex().row(), 10).data().toString(), display);
}

void TestTiming::sqlServerNumberingInTheEditor_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("shownChecked");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("weekday1");
    const QStringList all{u"Dimanche"_s, u"Lundi"_s,    u"Mardi"_s, u"Mercredi"_s,
                          u"Jeudi"_s,    u"Vendredi"_s, u"Samedi"_s};
    QTest::newRow("5,6 is Thursday and Friday; every day")
        << u"5,6"_s << QStringList{u"Jeudi"_s, u"Vendredi"_s} << all << u"1,2,3,4,5,6,7"_s;
    QTest::newRow("Sunday and Friday")
        << QString() << QStringList() << QStringList{u"Dimanche"_s, u"Vendredi"_s} << u"1,6"_s;
}

// No SQL Server runs here: the editor is driven with the SQL Server dialect on a row
// of the Firebird database's shape, and the list's display text is read from its column.
void TestTiming::sqlServerNumberingInTheEditor()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, shownChecked);
    QFETCH(QStringList, ticked);
    QFETCH(QString, weekday1);
    QSqlRecord row = m_fixture.db().record(u"TIMING"_s);
    row.setValue(u"NOM_TIMING"_s, u"X"_s);
    row.setValue(u"WEEKDAY1"_s, stored);
    TF_Ajouter_Modifier_TIMING editor(Dialect::SqlServer);
    editor.setRow(row, false);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(editor.days().at(0).nomber, u"1"_s); // Dimanche
    QCOMPARE(editor.days().at(6).nomber, u"7"_s); // Samedi
    QCOMPARE(checkedDays(&editor), shownChecked);
    tickDays(&editor, ticked);
    QCOMPARE(editor.row().value(u"WEEKDAY1"_s).toString(), weekday1);

    const ListDefinition def = schedules::timingListDefinition(Dialect::SqlServer);
    QCOMPARE(def.columns.last().format(u"5,6"_s), u"Jeudi , Vendredi"_s);
}

void TestTiming::builtInSchedulesKeepNameAndRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Matin") << u"Matin"_s;
    QTest::newRow("Soire") << u"Soire"_s;
}

void TestTiming::builtInSchedulesKeepNameAndRow()
{
    QFETCH(QString, name);
    auto window = openTimings();
    QVERIFY(clickRow(window->timings()->grid(), name));
    ModalDriver driver;
    bool nameEnabled = true;
    QString nameTip;
    driver.expect([&](QDialog* editor) {
        auto* field = child<QLineEdit>(editor, u"NOM_TIMING"_s);
        nameEnabled = field->isEnabled();
        nameTip = field->toolTip();
        field->setText(u"Autre"_s);               // even a changed text is not saved
        setTime(editor, u"DUREE"_s, QTime(5, 0)); // the other fields are
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(window.get(), u"B_Modifier_TIMING"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QVERIFY(!nameEnabled);
    QCOMPARE(nameTip,
             u"L'horaire « %1 » est fourni avec le programme : il ne peut pas être renommé."_s.arg(name));
    QCOMPARE(m_fixture.column(u"SELECT NOM_TIMING FROM TIMING ORDER BY NOM_TIMING"_s),
             (QStringList{u"JOUR"_s, u"Matin"_s, u"Soire"_s}));
    QCOMPARE(m_fixture.scalar(u"SELECT DUREE FROM TIMING WHERE NOM_TIMING = ?"_s, {name}).toTime(),
             QTime(5, 0));

    m_fixture.prompt().confirmAnswers = {true, true};
    QTest::mouseClick(child<QToolButton>(window.get(), u"B_Suppriner_TIMING"_s), Qt::LeftButton);
    // Nothing asked; the refusal says why.
    QCOMPARE(
        m_fixture.prompt().shown,
        QStringList{
            u"message: L'horaire « %1 » est fourni avec le programme : il ne peut pas être supprimé."_s.arg(
                name)});
    QCOMPARE(m_fixture.prompt().confirmAnswers.size(), 2);
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM TIMING WHERE NOM_TIMING = ?"_s, {name}).toInt(), 1);
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM TYPE_TIMING_LIG WHERE NOM_TIMING = ?"_s, {name}).toInt(),
             1);
    QCOMPARE(window->timings()->currentRecord().value(u"NOM_TIMING"_s).toString(), name);
}

void TestTiming::refusedSaveIsSaidAndKeptInTheEditor_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("new schedule without a name")
        << u"B_Ajoutter_TIMING"_s << u"   "_s << u"message: Le champ « NOM TIMING » est obligatoire."_s;
    QTest::newRow("new schedule named JOUR")
        << u"B_Ajoutter_TIMING"_s << u"JOUR"_s << u"message: « JOUR » existe déjà."_s;
    QTest::newRow("JOUR renamed Matin")
        << u"B_Modifier_TIMING"_s << u"Matin"_s << u"message: « Matin » existe déjà."_s;
    QTest::newRow("name longer than the column")
        << u"B_Ajoutter_TIMING"_s << QString(101, u'N')
        << u"error: Un texte est plus long que la base ne l'accepte."_s;
}

void TestTiming::refusedSaveIsSaidAndKeptInTheEditor()
{
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    auto window = openTimings();
    QVERIFY(clickRow(window->timings()->grid(), u"JOUR"_s));
    const QStringList before = m_fixture.rows(AllTimings);
    bool stayedOpen = false;
    ModalDriver driver;
    driver.expect([&](QDialog* editor) {
        auto* name = child<QLineEdit>(editor, u"NOM_TIMING"_s);
        name->setMaxLength(200); // let the database refuse the long name
        name->setText(typed);
        setTime(editor, u"DEBUT"_s, QTime(7, 0));
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
        stayedOpen = editor->isVisible() && name->text() == typed;
        editor->reject();
    });
    QTest::mouseClick(child<QToolButton>(window.get(), button), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QVERIFY(stayedOpen);
    QCOMPARE(m_fixture.prompt().shown, QStringList{shown});
    QCOMPARE(m_fixture.rows(AllTimings), before);
    QCOMPARE(window->timings()->model()->rowCount(), 3);
    QCOMPARE(window->timings()->currentRecord().value(u"NOM_TIMING"_s).toString(), u"JOUR"_s);
    QCOMPARE(window->timings()->currentRecord().value(u"DEBUT"_s).toTime(), QTime(8, 0));
}

void TestTiming::noAtEitherConfirmationKeepsSchedule_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("No at the first") << QList<bool>{false} << false;
    QTest::newRow("No at the second") << QList<bool>{true, false} << false;
    QTest::newRow("Yes twice") << QList<bool>{true, true} << true;
}

void TestTiming::noAtEitherConfirmationKeepsSchedule()
{
    QFETCH(QList<bool>, answers);
    QFETCH(bool, deleted);
    auto window = openTimings();
    QVERIFY(clickRow(window->timings()->grid(), u"JOUR"_s));
    m_fixture.prompt().confirmAnswers = answers;
    QTest::mouseClick(child<QToolButton>(window.get(), u"B_Suppriner_TIMING"_s), Qt::LeftButton);
    // The question says what the delete takes with it.
    QCOMPARE(m_fixture.prompt().shown,
             QStringList(answers.size(),
                         u"confirm: Confirmez la Suppression ?  JOUR\n\n1 ligne(s) de types de timing qui"
                         " nomment cet horaire seront supprimée(s)."_s));
    QCOMPARE(m_fixture.prompt().unscripted, 0);
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM TIMING WHERE NOM_TIMING = 'JOUR'"_s).toInt(),
             deleted ? 0 : 1);
    // The assignment lines go with the schedule.
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM TYPE_TIMING_LIG WHERE NOM_TIMING = 'JOUR'"_s).toInt(),
             deleted ? 0 : 1);
    QCOMPARE(window->timings()->model()->rowCount(), deleted ? 2 : 3);
}

void TestTiming::renameCarriesIntoTypeLines()
{
    auto window = openTimings();
    QVERIFY(clickRow(window->timings()->grid(), u"JOUR"_s));
    ModalDriver driver;
    driver.expect([&](QDialog* editor) {
        auto* name = child<QLineEdit>(editor, u"NOM_TIMING"_s);
        name->clear();
        QTest::keyClicks(name, u"JOURNEE"_s);
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseDClick(
        window->timings()->grid()->viewport(), Qt::LeftButton, {},
        window->timings()->grid()->visualRect(window->timings()->grid()->currentIndex()).center());
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(m_fixture.rows(u"SELECT TYPE_TIMING1, NOM_TIMING FROM TYPE_TIMING_LIG ORDER BY 1, 2"_s),
             (QStringList{u"JOUR|JOURNEE"_s, u"Matin_Soire|Matin"_s, u"Matin_Soire|Soire"_s}));
    QCOMPARE(window->timings()->currentRecord().value(u"NOM_TIMING"_s).toString(), u"JOURNEE"_s);

    TF_TYPE_TIMING types(m_fixture.data());
    types.show();
    QVERIFY(clickRow(types.types()->grid(), u"JOUR"_s));
    QCOMPARE(types.lines()->model()->rowCount(), 1);
    QCOMPARE(types.lines()->proxy()->index(0, 0).data().toString(), u"JOURNEE"_s);
}

void TestTiming::screenshots()
{
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (buildDir.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    const QString folder = buildDir + u"/screenshots"_s;
    QVERIFY(QDir().mkpath(folder));
    const auto t = [](int h, int m = 0) { return QTime(h, m); };
    QVERIFY(m_fixture.insertTiming(
        {u"NUIT"_s, t(1), t(22), t(0, 15), t(1), t(2), t(8), t(2), t(0, 30), 260, 300, 80, u"7"_s, 1}));
    QVERIFY(m_fixture.insertTiming(
        {u"GARDE 24H"_s, t(2), t(6), t(0, 30), t(1), t(2), t(0), t(13), t(1), 180, 220, 120, u"5,6"_s, 0}));
    QVERIFY(m_fixture.insertTiming({u"APRES-MIDI"_s, t(1), t(14), t(0, 10), t(0, 30), t(1), t(6), t(17),
                                    t(0, 20), 210, 230, 50, u"5"_s, 1}));
    auto window = openTimings();
    window->resize(1500, 400);
    QVERIFY(clickRow(window->timings()->grid(), u"NUIT"_s));
    QVERIFY(window->grab().save(folder + u"/F_TIMING.png"_s));
    ModalDriver driver;
    driver.expect([&](QDialog* editor) {
        QVERIFY(editor->grab().save(folder + u"/F_Ajouter_Modifier_TIMING.png"_s));
        QTest::mouseClick(child<QPushButton>(editor, u"Annuler"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(window.get(), u"B_Modifier_TIMING"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
}

QTEST_MAIN(TestTiming)
#include "tst_timing.moc"
