// The staff register and leave screens on the real database, through the real windows.
#include "staff/StaffDevicePanel.h"
#include "staff/TF_CONGE.h"
#include "staff/TF_EFFECTIF.h"
#include "tests/staff/StaffTestSupport.h"
#include "tests/support/ModalDriver.h"
#include "ui/DateField.h"
#include "ui/list/GridFooter.h"
#include "ui/list/ListScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QToolButton>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

class TestStaff : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void newEmployeeEditorDefaultsAndUpperCaseNames_data();
    void newEmployeeEditorDefaultsAndUpperCaseNames();
    void editorListsAreReadWhenItOpens();
    void refusedNumberIsSaidAndKeptInTheEditor_data();
    void refusedNumberIsSaidAndKeptInTheEditor();
    void noAtEitherConfirmationKeepsTheRow_data();
    void noAtEitherConfirmationKeepsTheRow();
    void emptyListIgnoresModifyAndDelete();
    void regroupementNeedsSeveralRows_data();
    void regroupementNeedsSeveralRows();
    void regroupementAssignsTheChosenType();
    void findBoxFiltersAsTyped();

    void leaveDayCount_data();
    void leaveDayCount();
    void leaveWithSameFirstDayIsRefusedWithItsReason();
    void leaveButtonOpensCurrentEmployeesLeave();
    void leaveDeleteAsksTwiceWithTheFirstDay();

    void screenshots();

private:
    std::unique_ptr<TF_EFFECTIF> openStaff();
    void addLeave(TF_CONGE& leave, const QDate& first, const QDate& last, const QString& remark);
    UsersFixture m_fixture;
};

void TestStaff::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.restore(&error), qPrintable(error));
}

void TestStaff::init()
{
    QString error;
    QVERIFY2(m_fixture.reset(&error), qPrintable(error));
    QVERIFY(resetStaffRows(m_fixture));
}

void TestStaff::cleanupTestCase()
{
    m_fixture.release();
}

std::unique_ptr<TF_EFFECTIF> TestStaff::openStaff()
{
    auto screen = std::make_unique<TF_EFFECTIF>(m_fixture.data());
    screen->resize(1280, 640);
    screen->show();
    return screen;
}

void TestStaff::newEmployeeEditorDefaultsAndUpperCaseNames_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("expectedDevice");
    QTest::newRow("no device") << QStringList() << QString();
    QTest::newRow("first registered device") << QStringList{u"07"_s, u"03"_s} << u"07"_s;
}

void TestStaff::newEmployeeEditorDefaultsAndUpperCaseNames()
{
    QFETCH(QStringList, devices);
    QFETCH(QString, expectedDevice);
    for (const QString& number : devices)
        QVERIFY(m_fixture.exec(
            u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES (?, '127.0.0.9', 4370,"
            " 'ZkTeco')"_s,
            {number}));
    auto screen = openStaff();
    ModalDriver driver;
    QString shownDevice, shownType;
    bool shownBlocked = true;
    driver.expect([&](QDialog* editor) {
        QCOMPARE(editor->objectName(), u"F_Ajouter_Modifier_EFFECTIF"_s);
        shownDevice = child<QComboBox>(editor, u"N_POINTEUS"_s)->currentText();
        shownType = child<QComboBox>(editor, u"TYPE_TIMING1"_s)->currentText();
        shownBlocked = child<QCheckBox>(editor, u"BLOQUE"_s)->isChecked();
        QTest::keyClicks(child<QLineEdit>(editor, u"MATRICULE"_s), u"1200"_s);
        QTest::keyClicks(child<QLineEdit>(editor, u"NOM"_s), u"benali"_s);
        auto* prenom = child<QLineEdit>(editor, u"PRENOM"_s);
        QTest::keyClicks(prenom, u"Amine "_s);
        QTest::sendKeyEvent(QTest::Click, prenom, Qt::Key_unknown, u"é"_s, Qt::NoModifier);
        QTest::keyClicks(child<QLineEdit>(editor, u"FONCTION1"_s), u"agent"_s);
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Ajoutter_EFFECTIF"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(shownDevice, expectedDevice);
    QCOMPARE(shownType, u"Matin_Soire"_s);
    QVERIFY(!shownBlocked);

    QSqlQuery q(m_fixture.db());
    QVERIFY(q.exec(u"SELECT NOM, PRENOM, FONCTION1, N_POINTEUS, TYPE_TIMING1, BLOQUE FROM EFFECTIF"
                   " WHERE MATRICULE = '1200'"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"BENALI"_s);
    QCOMPARE(q.value(1).toString(), u"AMINE É"_s);
    QCOMPARE(q.value(2).toString(), u"AGENT"_s);
    QCOMPARE(q.value(3).toString(), expectedDevice);
    QCOMPARE(q.value(3).isNull(), expectedDevice.isEmpty());
    QCOMPARE(q.value(4).toString(), u"Matin_Soire"_s);
    QCOMPARE(q.value(5).toInt(), 0);
    QCOMPARE(screen->staff()->currentRecord().value(u"MATRICULE"_s).toString(), u"1200"_s);
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

void TestStaff::editorListsAreReadWhenItOpens()
{
    QVERIFY(addStaff(m_fixture, u"1"_s, u"A"_s, {}, {}, 0, u"Matin_Soire"_s, {}, u"SIEGE"_s, u"PAIE"_s));
    QVERIFY(addStaff(m_fixture, u"2"_s, u"B"_s, {}, {}, 0, u"Matin_Soire"_s, {}, u"USINE"_s, u"MONTAGE"_s));
    auto screen = openStaff();
    // Written after the screen opened: the editor still offers them.
    QVERIFY(addStaff(m_fixture, u"3"_s, u"C"_s, {}, {}, 0, u"Matin_Soire"_s, {}, u"USINE"_s, u"PEINTURE"_s));
    QVERIFY(m_fixture.exec(u"INSERT INTO POINTEUS (N_POINTEUS) VALUES ('05')"_s));
    QVERIFY(clickRow(screen->staff()->grid(), u"2"_s));
    ModalDriver driver;
    QStringList establishments, departments, devices, types;
    driver.expect([&](QDialog* editor) {
        auto items = [](QComboBox* list) {
            QStringList out;
            for (int i = 0; i < list->count(); ++i)
                out << list->itemText(i);
            return out;
        };
        establishments = items(child<QComboBox>(editor, u"ETABLISSEMENT"_s));
        departments = items(child<QComboBox>(editor, u"DEPARTEMENT"_s));
        devices = items(child<QComboBox>(editor, u"N_POINTEUS"_s));
        types = items(child<QComboBox>(editor, u"TYPE_TIMING1"_s));
        QTest::mouseClick(child<QPushButton>(editor, u"Annuler"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Modifier_EFFECTIF"_s), Qt::LeftButton);
    QCOMPARE(establishments, (QStringList{u"SIEGE"_s, u"USINE"_s}));
    QCOMPARE(departments, (QStringList{u"MONTAGE"_s, u"PEINTURE"_s}));
    QCOMPARE(devices, QStringList{u"05"_s});
    QVERIFY(types.contains(u"Matin_Soire"_s) && types.contains(u"Nuit"_s));
}

void TestStaff::refusedNumberIsSaidAndKeptInTheEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("number already used") << u"100"_s << u"message: « 100 » existe déjà."_s;
    QTest::newRow("empty number") << QString() << u"message: Le champ « MATRICULE » est obligatoire."_s;
    QTest::newRow("longer than 20") << u"123456789012345678901"_s
                                    << u"error: Un texte est plus long que la base ne l'accepte."_s;
}

void TestStaff::refusedNumberIsSaidAndKeptInTheEditor()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QString kept;
    QVERIFY(addStaff(m_fixture, u"100"_s, u"ANCIEN"_s));
    auto screen = openStaff();
    ModalDriver driver;
    driver.expect([&](QDialog* editor) {
        auto* number = child<QLineEdit>(editor, u"MATRICULE"_s);
        number->setMaxLength(32767); // a pasted or imported value may be longer
        QTest::keyClicks(number, typed);
        QTest::keyClicks(child<QLineEdit>(editor, u"NOM"_s), u"nouveau"_s);
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
        if (editor->isVisible())
            kept = number->text() + u'/' + child<QLineEdit>(editor, u"NOM"_s)->text();
        editor->reject();
    });
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Ajoutter_EFFECTIF"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(kept, typed + u"/NOUVEAU"_s);
    QCOMPARE(m_fixture.column(u"SELECT MATRICULE || '/' || NOM FROM EFFECTIF"_s),
             QStringList{u"100/ANCIEN"_s});
    QCOMPARE(columnTexts(screen->staff()->grid(), 1), QStringList{u"ANCIEN"_s});
    QCOMPARE(m_fixture.prompt().shown, QStringList{shown});
}

void TestStaff::noAtEitherConfirmationKeepsTheRow_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("No first") << QList<bool>{false} << 1 << false;
    QTest::newRow("Yes then No") << QList<bool>{true, false} << 2 << false;
    QTest::newRow("Yes twice") << QList<bool>{true, true} << 2 << true;
}

void TestStaff::noAtEitherConfirmationKeepsTheRow()
{
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    QFETCH(bool, deleted);
    QVERIFY(addStaff(m_fixture, u"100"_s, u"A"_s));
    QVERIFY(addStaff(m_fixture, u"200"_s, u"B"_s));
    QVERIFY(
        m_fixture.exec(u"INSERT INTO EFFECTIF_VACANCES (MATRICULE, DEBUT) VALUES ('200', '2025-03-03')"_s));
    auto screen = openStaff();
    QVERIFY(clickRow(screen->staff()->grid(), u"200"_s));
    m_fixture.prompt().confirmAnswers = answers;
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Suppriner_EFFECTIF"_s), Qt::LeftButton);
    QCOMPARE(m_fixture.prompt().shown, QStringList(questions, u"confirm: Confirmez la Suppression ?  200"_s));
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM EFFECTIF WHERE MATRICULE = '200'"_s).toInt(),
             deleted ? 0 : 1);
    QCOMPARE(screen->staff()->grid()->model()->rowCount(), deleted ? 1 : 2);
    // The leave of a deleted employee stays.
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM EFFECTIF_VACANCES"_s).toInt(), 1);
}

void TestStaff::emptyListIgnoresModifyAndDelete()
{
    auto screen = openStaff();
    ModalDriver driver;
    for (const QString& name : {u"B_Modifier_EFFECTIF"_s, u"B_Suppriner_EFFECTIF"_s, u"B_EFFECTIF_CONGE"_s})
        QTest::mouseClick(child<QToolButton>(screen.get(), name), Qt::LeftButton);
    QCOMPARE(driver.handled() + driver.leftOpen(), 0);
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

void TestStaff::regroupementNeedsSeveralRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("clicked");
    QTest::newRow("one row in the list") << 1 << QStringList{u"100"_s};
    QTest::newRow("one row selected of three") << 3 << QStringList{u"200"_s};
}

void TestStaff::regroupementNeedsSeveralRows()
{
    QFETCH(int, rows);
    QFETCH(QStringList, clicked);
    for (int i = 1; i <= rows; ++i)
        QVERIFY(addStaff(m_fixture, QString::number(i * 100), u"N"_s + QString::number(i)));
    auto screen = openStaff();
    for (const QString& row : clicked)
        QVERIFY(clickRow(screen->staff()->grid(), row));
    m_fixture.prompt().confirmAnswers = {true};
    ModalDriver driver;
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Regroupement"_s), Qt::LeftButton);
    QCOMPARE(m_fixture.prompt().shown,
             (QStringList{u"confirm: Confirmez le Rourroupement ?"_s, u"message: Nombre Effectif <=1"_s}));
    QCOMPARE(driver.handled() + driver.leftOpen(), 0);
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM EFFECTIF WHERE TYPE_TIMING1 <> 'Matin_Soire'"_s).toInt(),
             0);
}

void TestStaff::regroupementAssignsTheChosenType()
{
    for (const char* number : {"100", "200", "300", "400"})
        QVERIFY(addStaff(m_fixture, QString::fromLatin1(number), u"N"_s));
    auto screen = openStaff();
    QTableView* grid = screen->staff()->grid();
    QVERIFY(clickRow(grid, u"400"_s));
    QVERIFY(clickRow(grid, u"200"_s, Qt::ControlModifier));
    QVERIFY(clickRow(grid, u"300"_s, Qt::ControlModifier));
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 3);

    // No at the question changes nothing and opens nothing.
    m_fixture.prompt().confirmAnswers = {false};
    ModalDriver driver;
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Regroupement"_s), Qt::LeftButton);
    QCOMPARE(driver.handled() + driver.leftOpen(), 0);

    m_fixture.prompt().confirmAnswers = {true};
    QString firstOffered;
    driver.expect([&](QDialog* dialog) {
        QCOMPARE(dialog->objectName(), u"F_Regroupement"_s);
        auto* type = child<QComboBox>(dialog, u"TYPE_TIMING1"_s);
        firstOffered = type->currentText();
        type->setCurrentIndex(type->findText(u"Nuit"_s));
        QTest::mouseClick(child<QPushButton>(dialog, u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Regroupement"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(firstOffered,
             m_fixture.column(u"SELECT TYPE_TIMING1 FROM TYPE_TIMING ORDER BY TYPE_TIMING1"_s).value(0));
    QCOMPARE(m_fixture.column(u"SELECT MATRICULE || ':' || TYPE_TIMING1 FROM EFFECTIF ORDER BY MATRICULE"_s),
             (QStringList{u"100:Matin_Soire"_s, u"200:Nuit"_s, u"300:Nuit"_s, u"400:Nuit"_s}));
    QCOMPARE(columnTexts(grid, 8), (QStringList{u"Matin_Soire"_s, u"Nuit"_s, u"Nuit"_s, u"Nuit"_s}));
    QCOMPARE(grid->currentIndex().row(), 0);
    QVERIFY(grid->selectionModel()->selectedRows().size() <= 1);
}

void TestStaff::findBoxFiltersAsTyped()
{
    QVERIFY(addStaff(m_fixture, u"100"_s, u"BENALI"_s, u"AMINE"_s));
    QVERIFY(addStaff(m_fixture, u"200"_s, u"HADDAD"_s, u"SARA"_s, {}, 0, u"Matin_Soire"_s, u"COMPTABLE"_s));
    QVERIFY(addStaff(m_fixture, u"300"_s, u"BENSALEM"_s, u"KARIM"_s));
    auto screen = openStaff();
    auto* find = child<QLineEdit>(screen.get(), u"RECH_EFFECTIF"_s);
    QTableView* grid = screen->staff()->grid();
    QTest::keyClicks(find, u"ben"_s);
    QCOMPARE(columnTexts(grid, 0), (QStringList{u"100"_s, u"300"_s}));
    QTest::keyClicks(find, u"s"_s);
    QCOMPARE(columnTexts(grid, 0), QStringList{u"300"_s});
    find->clear();
    QTest::keyClicks(find, u"compta"_s);
    QCOMPARE(columnTexts(grid, 0), QStringList{u"200"_s});
    QCOMPARE(screen->staff()->footer()->text(0), u"1"_s);
}

void TestStaff::addLeave(TF_CONGE& leave, const QDate& first, const QDate& last, const QString& remark)
{
    ModalDriver driver;
    driver.expect([&](QDialog* editor) {
        QCOMPARE(editor->objectName(), u"F_Ajouter_Modifier_CONGE"_s);
        QCOMPARE(editor->windowTitle(), u"Ajouter / Modifier Congé"_s);
        child<DateField>(editor, u"DEBUT"_s)->setValue(first);
        child<DateField>(editor, u"FIN"_s)->setValue(last);
        QTest::keyClicks(child<QLineEdit>(editor, u"OBSERVATION"_s), remark);
        QTest::mouseClick(child<QPushButton>(editor, u"OK"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(&leave, u"B_Ajoutter_CONGE"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
}

void TestStaff::leaveDayCount_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("days");
    QTest::newRow("Monday to Friday") << QDate(2025, 3, 3) << QDate(2025, 3, 7) << u"5"_s;
    QTest::newRow("one day") << QDate(2025, 3, 3) << QDate(2025, 3, 3) << u"1"_s;
    QTest::newRow("seventy days") << QDate(2025, 1, 1) << QDate(2025, 3, 11) << u"70"_s;
    QTest::newRow("no end") << QDate(2025, 3, 3) << QDate() << QString();
}

void TestStaff::leaveDayCount()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, days);
    QVERIFY(addStaff(m_fixture, u"100"_s, u"A"_s));
    TF_CONGE leave(m_fixture.data(), u"100"_s);
    leave.show();
    addLeave(leave, first, last, u"annuel"_s);
    auto* grid = child<QTableView>(&leave, u"G_EFFECTIF_VACANCES"_s);
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, 0).data().toString(), first.toString(u"dd/MM/yyyy"_s));
    QCOMPARE(grid->model()->index(0, 1).data().toString(),
             last.isValid() ? last.toString(u"dd/MM/yyyy"_s) : QString());
    QCOMPARE(grid->model()->index(0, 2).data().toString(), days);
    QSqlQuery q(m_fixture.db());
    QVERIFY(q.exec(u"SELECT MATRICULE, DEBUT, FIN, OBSERVATION FROM EFFECTIF_VACANCES"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"100"_s);
    QCOMPARE(q.value(1).toDate(), first);
    QCOMPARE(q.value(2).isNull(), !last.isValid());
    QCOMPARE(q.value(3).toString(), u"annuel"_s);
}

void TestStaff::leaveWithSameFirstDayIsRefusedWithItsReason()
{
    QVERIFY(addStaff(m_fixture, u"100"_s, u"A"_s));
    QVERIFY(addStaff(m_fixture, u"200"_s, u"B"_s));
    TF_CONGE leave(m_fixture.data(), u"100"_s);
    leave.show();
    addLeave(leave, QDate(2025, 3, 3), QDate(2025, 3, 7), u"premier"_s);
    addLeave(leave, QDate(2025, 3, 3), QDate(2025, 3, 20), u"second"_s);
    QCOMPARE(m_fixture.column(u"SELECT OBSERVATION FROM EFFECTIF_VACANCES"_s), QStringList{u"premier"_s});
    QCOMPARE(leave.leave()->grid()->model()->rowCount(), 1);
    // Another employee may start a leave that day.
    TF_CONGE other(m_fixture.data(), u"200"_s);
    other.show();
    QCOMPARE(other.leave()->grid()->model()->rowCount(), 0);
    addLeave(other, QDate(2025, 3, 3), QDate(2025, 3, 4), u"autre"_s);
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM EFFECTIF_VACANCES"_s).toInt(), 2);
    QCOMPARE(m_fixture.prompt().shown, QStringList{u"message: « 03/03/2025 » existe déjà."_s});
}

void TestStaff::leaveButtonOpensCurrentEmployeesLeave()
{
    QVERIFY(addStaff(m_fixture, u"100"_s, u"A"_s));
    QVERIFY(addStaff(m_fixture, u"200"_s, u"B"_s));
    QVERIFY(
        m_fixture.exec(u"INSERT INTO EFFECTIF_VACANCES (MATRICULE, DEBUT, FIN) VALUES ('200', '2025-03-03', "
                       "'2025-03-04')"_s));
    QVERIFY(
        m_fixture.exec(u"INSERT INTO EFFECTIF_VACANCES (MATRICULE, DEBUT) VALUES ('100', '2025-05-01')"_s));
    auto screen = openStaff();
    QVERIFY(clickRow(screen->staff()->grid(), u"200"_s));
    ModalDriver driver;
    QStringList shown;
    QString caption;
    driver.expect([&](QDialog* dialog) {
        caption = dialog->windowTitle();
        shown = columnTexts(child<QTableView>(dialog, u"G_EFFECTIF_VACANCES"_s), 0);
        QTest::mouseClick(child<QPushButton>(dialog, u"Fermer"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_EFFECTIF_CONGE"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.leftOpen(), 0);
    QCOMPARE(caption, u"CONGÉ"_s);
    QCOMPARE(shown, QStringList{u"03/03/2025"_s});
}

void TestStaff::leaveDeleteAsksTwiceWithTheFirstDay()
{
    QVERIFY(addStaff(m_fixture, u"100"_s, u"A"_s));
    QVERIFY(
        m_fixture.exec(u"INSERT INTO EFFECTIF_VACANCES (MATRICULE, DEBUT) VALUES ('100', '2025-03-03')"_s));
    TF_CONGE leave(m_fixture.data(), u"100"_s);
    leave.show();
    m_fixture.prompt().confirmAnswers = {true, false};
    QTest::mouseClick(child<QToolButton>(&leave, u"B_Suppriner_CONGE"_s), Qt::LeftButton);
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM EFFECTIF_VACANCES"_s).toInt(), 1);
    m_fixture.prompt().confirmAnswers = {true, true};
    QTest::mouseClick(child<QToolButton>(&leave, u"B_Suppriner_CONGE"_s), Qt::LeftButton);
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM EFFECTIF_VACANCES"_s).toInt(), 0);
    QCOMPARE(m_fixture.prompt().shown, QStringList(4, u"confirm: Confirmez la Suppression ?  03/03/2025"_s));
}

void TestStaff::screenshots()
{
    const QString buildDir = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (buildDir.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    const QString folder = buildDir + u"/screenshots"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(m_fixture.exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('01', '127.0.0.9', 4370,"
        " 'ZkTeco')"_s));
    QVERIFY(m_fixture.exec(
        u"INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE) VALUES ('02', '127.0.0.10', 4370,"
        " 'ZkTeco')"_s));
    const QStringList rows{
        u"1001|BENALI|AMINE|CHEF D'EQUIPE|SIEGE ALGER|PRODUCTION|01|0|Matin_Soire"_s,
        u"1002|HADDAD|SARA|COMPTABLE|SIEGE ALGER|FINANCES|01|0|Matin_Soire"_s,
        u"1003|BENSALEM|KARIM|TECHNICIEN|USINE ORAN|MAINTENANCE|02|0|Nuit"_s,
        u"1004|MEZIANE|NADIA|ASSISTANTE RH|SIEGE ALGER|RESSOURCES HUMAINES|01|0|Matin_Soire"_s,
        u"1005|KACI|YOUCEF|MAGASINIER|USINE ORAN|LOGISTIQUE|02|1|Matin_Soire"_s,
        u"1006|BOUZID|LINA|INGENIEUR QUALITE|USINE ORAN|QUALITE|02|0|Nuit"_s,
        u"1007|CHERIF|OMAR|CHAUFFEUR|SIEGE ALGER|LOGISTIQUE|01|0|Matin_Soire"_s,
        u"1008|DJABRI|IMENE|SECRETAIRE|SIEGE ALGER|DIRECTION|01|0|Matin_Soire"_s,
        u"1009|FERHAT|SAMIR|OPERATEUR|USINE ORAN|PRODUCTION|02|0|Nuit"_s,
        u"1010|GHERBI|WASSILA|ACHETEUSE|SIEGE ALGER|ACHATS|01|0|Matin_Soire"_s,
        u"1011|LAHLOU|MOURAD|ELECTRICIEN|USINE ORAN|MAINTENANCE|02|1|Nuit"_s,
        u"1012|SAIDI|AMEL|CONTROLEUSE|USINE ORAN|QUALITE|02|0|Matin_Soire"_s};
    for (const QString& row : rows) {
        const QStringList v = row.split(u'|');
        QVERIFY(addStaff(m_fixture, v[0], v[1], v[2], v[6], v[7].toInt(), v[8], v[3], v[4], v[5]));
    }
    QVERIFY(m_fixture.exec(
        u"INSERT INTO EFFECTIF_VACANCES VALUES ('1003', '2025-03-03', '2025-03-07', 'Congé annuel')"_s));
    QVERIFY(m_fixture.exec(
        u"INSERT INTO EFFECTIF_VACANCES VALUES ('1003', '2025-06-15', '2025-07-04', 'Été')"_s));
    QVERIFY(m_fixture.exec(
        u"INSERT INTO EFFECTIF_VACANCES VALUES ('1003', '2025-09-22', '2025-09-22', 'Mariage')"_s));
    QVERIFY(
        m_fixture.exec(u"INSERT INTO EFFECTIF_VACANCES VALUES ('1003', '2025-11-10', NULL, 'Maladie')"_s));

    m_fixture.data().setEFFECTIF_POINTEUS(true);
    auto screen = openStaff();
    screen->resize(1440, 560);
    QVERIFY(clickRow(screen->staff()->grid(), u"1003"_s));
    QVERIFY(clickRow(screen->staff()->grid(), u"1006"_s, Qt::ControlModifier));
    QVERIFY(clickRow(screen->staff()->grid(), u"1009"_s, Qt::ControlModifier));
    QVERIFY(screen->grab().save(folder + u"/F_EFFECTIF.png"_s));

    ModalDriver driver;
    driver.expect([&](QDialog* editor) {
        QVERIFY(editor->grab().save(folder + u"/F_Ajouter_Modifier_EFFECTIF.png"_s));
        QTest::mouseClick(child<QPushButton>(editor, u"Annuler"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Modifier_EFFECTIF"_s), Qt::LeftButton);
    m_fixture.prompt().confirmAnswers = {true};
    driver.expect([&](QDialog* dialog) {
        QVERIFY(dialog->grab().save(folder + u"/F_Regroupement.png"_s));
        QTest::mouseClick(child<QPushButton>(dialog, u"Annuler"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Regroupement"_s), Qt::LeftButton);
    QVERIFY(clickRow(screen->staff()->grid(), u"1003"_s));
    driver.expect([&](QDialog* dialog) {
        QVERIFY(dialog->grab().save(folder + u"/F_CONGE.png"_s));
        QTest::mouseClick(child<QPushButton>(dialog, u"Fermer"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_EFFECTIF_CONGE"_s), Qt::LeftButton);

    TF_CONGE leave(m_fixture.data(), u"1003"_s);
    leave.show();
    driver.expect([&](QDialog* editor) {
        QVERIFY(editor->grab().save(folder + u"/F_Ajouter_Modifier_CONGE.png"_s));
        QTest::mouseClick(child<QPushButton>(editor, u"Annuler"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(&leave, u"B_Modifier_CONGE"_s), Qt::LeftButton);
    QCOMPARE(driver.handled(), 4);
    QCOMPARE(driver.leftOpen(), 0);
}

QTEST_MAIN(TestStaff)
#include "tst_staff.moc"
