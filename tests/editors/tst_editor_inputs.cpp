// The mistakes users make in the list editors of the real screens: what stays in the
// editor, what message shows, what reaches the database (nothing), and what a delete
// question says about the rows it changes elsewhere.
#include "app/users/TF_Utilisateur.h"
#include "devices/screens/TF_POINTEUS.h"
#include "schedules/TF_JOURS_FERIES.h"
#include "schedules/TF_TIMING.h"
#include "schedules/TF_TYPE_TIMING.h"
#include "staff/TF_CONGE.h"
#include "staff/TF_EFFECTIF.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UsersFixture.h"
#include "ui/DateField.h"
#include "ui/list/ListScreen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// One screen with its list, opened on the test rows.
struct OpenScreen
{
    std::unique_ptr<QWidget> window;
    ListScreen* list = nullptr;
};

// "FIELD=text": a line edit gets the text typed, a date field the digits typed after
// "Suppr" empties it, a drop-down the item of that text.
void fill(QDialog* editor, const QStringList& typing)
{
    for (const QString& item : typing) {
        const QString field = item.section(u'=', 0, 0);
        const QString text = item.section(u'=', 1);
        QWidget* control = editor->findChild<QWidget*>(field);
        QVERIFY2(control, qPrintable(u"no field "_s + field));
        if (auto* date = qobject_cast<DateField*>(control)) {
            date->setFocus();
            QTest::keyClick(date, Qt::Key_Delete);
            QTest::keyClicks(date, QString(text).remove(u'/'));
        } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
            line->clear();
            QTest::keyClicks(line, text);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            combo->setCurrentIndex(combo->findText(text));
        } else {
            QFAIL(qPrintable(u"cannot type into "_s + field));
        }
    }
}

QString shownText(QDialog* editor, const QString& field)
{
    QWidget* control = editor->findChild<QWidget*>(field);
    if (auto* date = qobject_cast<DateField*>(control))
        return date->isEmpty() ? QString() : date->date().toString(u"dd/MM/yyyy"_s);
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    return u"?"_s;
}

} // namespace

class TestEditorInputs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void refusedSaveKeepsWhatWasTyped_data();
    void refusedSaveKeepsWhatWasTyped();
    void acceptedInputIsStored_data();
    void acceptedInputIsStored();
    void deleteQuestionCountsTheRowsItChanges_data();
    void deleteQuestionCountsTheRowsItChanges();

private:
    OpenScreen open(const QString& screen);
    UsersFixture m_fixture;
};

void TestEditorInputs::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.restore(&error), qPrintable(error));
}

void TestEditorInputs::init()
{
    QString error;
    QVERIFY2(m_fixture.reset(&error), qPrintable(error));
    for (const char* sql :
         {"DELETE FROM EFFECTIF_VACANCES", "DELETE FROM EFFECTIF", "DELETE FROM POINTEUS",
          "DELETE FROM JOURS_FERIES", "DELETE FROM TYPE_TIMING_LIG WHERE TYPE_TIMING1 = 'Nuit'",
          "DELETE FROM TYPE_TIMING WHERE TYPE_TIMING1 = 'Nuit'",
          "INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('Nuit')",
          "INSERT INTO TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES ('Nuit', 'Matin', "
          "'2026-01-01', NULL)",
          "INSERT INTO EFFECTIF (MATRICULE, NOM, TYPE_TIMING1, N_POINTEUS, BLOQUE) VALUES ('1200', 'BENALI', "
          "'Nuit', '01', 0)",
          "INSERT INTO EFFECTIF (MATRICULE, NOM, TYPE_TIMING1, N_POINTEUS, BLOQUE) VALUES ('1201', 'SAIDI', "
          "'Nuit', '01', 0)",
          "INSERT INTO EFFECTIF_VACANCES (MATRICULE, DEBUT, FIN) VALUES ('1200', '2026-08-01', '2026-08-15')",
          "INSERT INTO POINTEUS (N_POINTEUS, IP, PORT, PROTOCOLE, MODELE) VALUES ('01', '127.0.0.9', 4370, "
          "'ZkTeco',"
          " 'ZkTeco')",
          "INSERT INTO JOURS_FERIES (DATES, FETES) VALUES ('2026-11-01', 'Révolution')"})
        QVERIFY2(m_fixture.exec(QString::fromUtf8(sql)), sql);
}

void TestEditorInputs::cleanupTestCase()
{
    m_fixture.release();
}

OpenScreen TestEditorInputs::open(const QString& screen)
{
    OpenScreen s;
    TData1& data = m_fixture.data();
    if (screen == u"staff") {
        auto* w = new TF_EFFECTIF(data);
        s.window.reset(w);
        s.list = w->findChild<ListScreen*>();
    } else if (screen == u"leave") {
        auto* w = new TF_CONGE(data, u"1200"_s);
        s.window.reset(w);
        s.list = w->leave();
    } else if (screen == u"device") {
        auto* w = new TF_POINTEUS(data);
        s.window.reset(w);
        s.list = w->devices();
    } else if (screen == u"timing") {
        auto* w = new TF_TIMING(data);
        s.window.reset(w);
        s.list = w->timings();
    } else if (screen == u"type") {
        auto* w = new TF_TYPE_TIMING(data);
        s.window.reset(w);
        s.list = w->types();
    } else if (screen == u"line") {
        auto* w = new TF_TYPE_TIMING(data);
        s.window.reset(w);
        s.list = w->lines();
        w->show();
        w->types()->selectKeyValues({u"Nuit"_s});
    } else if (screen == u"holiday") {
        auto* w = new TF_JOURS_FERIES(data);
        s.window.reset(w);
        s.list = w->holidays();
    } else if (screen == u"user") {
        auto* w = new TF_Utilisateur(data);
        s.window.reset(w);
        s.list = w->findChild<ListScreen*>();
    }
    if (s.window) {
        s.window->resize(1100, 600);
        s.window->show();
    }
    return s;
}

void TestEditorInputs::refusedSaveKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("button"); // "add" or "modify" (on the first row)
    QTest::addColumn<QStringList>("typing");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("table");

    const QString obligatory = u"message: Le champ « %1 » est obligatoire."_s;
    QTest::newRow("staff: no number") << u"staff"_s << u"add"_s << QStringList{u"NOM=Haddad"_s}
                                      << obligatory.arg(u"MATRICULE") << u"EFFECTIF"_s;
    QTest::newRow("staff: letters as number")
        << u"staff"_s << u"add"_s << QStringList{u"MATRICULE=abc"_s, u"NOM=Haddad"_s}
        << u"message: « abc » : le MATRICULE ne prend que des chiffres."_s << u"EFFECTIF"_s;
    QTest::newRow("staff: no name") << u"staff"_s << u"add"_s << QStringList{u"MATRICULE=1300"_s}
                                    << obligatory.arg(u"NOM") << u"EFFECTIF"_s;
    QTest::newRow("staff: blank name")
        << u"staff"_s << u"add"_s << QStringList{u"MATRICULE=1300"_s, u"NOM=   "_s} << obligatory.arg(u"NOM")
        << u"EFFECTIF"_s;
    QTest::newRow("staff: number that exists")
        << u"staff"_s << u"add"_s << QStringList{u"MATRICULE=1200"_s, u"NOM=Haddad"_s}
        << u"message: « 1200 » existe déjà."_s << u"EFFECTIF"_s;
    QTest::newRow("staff: renamed onto another")
        << u"staff"_s << u"modify"_s << QStringList{u"MATRICULE=1201"_s}
        << u"message: « 1201 » existe déjà."_s << u"EFFECTIF"_s;
    QTest::newRow("leave: ends before it starts")
        << u"leave"_s << u"add"_s << QStringList{u"DEBUT=15/12/2026"_s, u"FIN=10/12/2026"_s}
        << u"message: La date de fin (10/12/2026) est avant la date de début (15/12/2026)."_s
        << u"EFFECTIF_VACANCES"_s;
    QTest::newRow("leave: no first day") << u"leave"_s << u"add"_s << QStringList{u"FIN=10/12/2026"_s}
                                         << obligatory.arg(u"DEBUT") << u"EFFECTIF_VACANCES"_s;
    QTest::newRow("leave: same first day")
        << u"leave"_s << u"add"_s << QStringList{u"DEBUT=01/08/2026"_s, u"FIN=02/08/2026"_s}
        << u"message: « 01/08/2026 » existe déjà."_s << u"EFFECTIF_VACANCES"_s;
    QTest::newRow("device: a word as number")
        << u"device"_s << u"add"_s << QStringList{u"N_POINTEUS=un"_s, u"IP=127.0.0.5"_s, u"PORT=4370"_s}
        << u"message: « un » : le numéro de pointeuse ne prend que des chiffres."_s << u"POINTEUS"_s;
    QTest::newRow("device: no port") << u"device"_s << u"add"_s
                                     << QStringList{u"N_POINTEUS=02"_s, u"IP=127.0.0.5"_s}
                                     << obligatory.arg(u"PORT") << u"POINTEUS"_s;
    QTest::newRow("device: letters typed as port")
        << u"device"_s << u"add"_s << QStringList{u"N_POINTEUS=02"_s, u"IP=127.0.0.5"_s, u"PORT=abc"_s}
        << obligatory.arg(u"PORT") << u"POINTEUS"_s;
    QTest::newRow("device: port out of range")
        << u"device"_s << u"add"_s << QStringList{u"N_POINTEUS=02"_s, u"IP=127.0.0.5"_s, u"PORT=70000"_s}
        << u"message: Le port doit être un nombre de 1 à 65535 (4370 pour une pointeuse ZK)."_s
        << u"POINTEUS"_s;
    QTest::newRow("device: not an address")
        << u"device"_s << u"add"_s << QStringList{u"N_POINTEUS=02"_s, u"IP=192.168.1"_s, u"PORT=4370"_s}
        << u"message: « 192.168.1 » n'est pas une adresse IP (quatre nombres de 0 à 255 séparés par des points)."_s
        << u"POINTEUS"_s;
    QTest::newRow("device: number that exists")
        << u"device"_s << u"add"_s << QStringList{u"N_POINTEUS=01"_s, u"IP=127.0.0.5"_s, u"PORT=4370"_s}
        << u"message: « 01 » existe déjà."_s << u"POINTEUS"_s;
    QTest::newRow("type: the built-in one")
        << u"type"_s << u"add"_s << QStringList{u"TYPE_TIMING1=Matin_Soire"_s}
        << u"message: Le type « Matin_Soire » appartient au programme : il ne peut"
           " être ni créé ni donné à un autre type."_s
        << u"TYPE_TIMING"_s;
    QTest::newRow("line: ends before it starts")
        << u"line"_s << u"add"_s
        << QStringList{u"NOM_TIMING=Soire"_s, u"DEBUT=10/12/2026"_s, u"FIN=01/12/2026"_s}
        << u"message: La date de fin (01/12/2026) est avant la date de début (10/12/2026)."_s
        << u"TYPE_TIMING_LIG"_s;
    QTest::newRow("line: no schedule") << u"line"_s << u"add"_s << QStringList{u"DEBUT=10/12/2026"_s}
                                       << obligatory.arg(u"TIMING") << u"TYPE_TIMING_LIG"_s;
    QTest::newRow("line: the same period again")
        << u"line"_s << u"add"_s << QStringList{u"NOM_TIMING=Matin"_s, u"DEBUT=01/01/2026"_s}
        << u"message: « Matin » existe déjà."_s << u"TYPE_TIMING_LIG"_s;
    QTest::newRow("holiday: no day") << u"holiday"_s << u"add"_s << QStringList{u"FETES=Fete"_s}
                                     << obligatory.arg(u"DATE") << u"JOURS_FERIES"_s;
    QTest::newRow("holiday: a day that has one")
        << u"holiday"_s << u"add"_s << QStringList{u"DATES=01/11/2026"_s, u"FETES=Autre"_s}
        << u"message: « 01/11/2026 » existe déjà."_s << u"JOURS_FERIES"_s;
    QTest::newRow("user: no name") << u"user"_s << u"add"_s << QStringList{u"PASS=secret-1"_s}
                                   << obligatory.arg(u"Utilisateur") << u"UTILISATEUR"_s;
    QTest::newRow("user: a name that exists")
        << u"user"_s << u"add"_s << QStringList{u"UTILISATEUR=admin"_s, u"PASS=secret-1"_s}
        << u"message: « admin » existe déjà."_s << u"UTILISATEUR"_s;
}

void TestEditorInputs::refusedSaveKeepsWhatWasTyped()
{
    QFETCH(QString, screen);
    QFETCH(QString, button);
    QFETCH(QStringList, typing);
    QFETCH(QString, shown);
    QFETCH(QString, table);
    OpenScreen s = open(screen);
    QVERIFY(s.list);
    const QString count = u"SELECT COUNT(*) FROM "_s + table;
    const QString rows = u"SELECT * FROM "_s + table;
    const int before = m_fixture.scalar(count).toInt();
    const QStringList storedBefore = m_fixture.column(rows);
    m_fixture.prompt().shown.clear();

    ModalDriver driver;
    bool stayedOpen = false;
    QStringList kept, typedBack;
    driver.expect([&](QDialog* editor) {
        fill(editor, typing);
        QTest::mouseClick(editor->findChild<QPushButton*>(u"OK"_s), Qt::LeftButton);
        stayedOpen = editor->isVisible();
        for (const QString& item : typing) {
            const QString field = item.section(u'=', 0, 0);
            QString text = item.section(u'=', 1);
            if (field == u"PORT")
                text.remove(QRegularExpression(u"\\D"_s)); // the port takes digits only
            if (field == u"NOM")
                text = text.toUpper();
            kept << field + u'=' + text;
            typedBack << field + u'=' + shownText(editor, field);
        }
        editor->reject();
    });
    QToolButton* command = button == u"add" ? s.list->addButton() : s.list->modifyButton();
    if (button == u"modify")
        s.list->grid()->setCurrentIndex(s.list->proxy()->index(0, 0));
    QTest::mouseClick(command, Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    QVERIFY2(stayedOpen, "the editor closed on a refused save");
    QCOMPARE(typedBack, kept);
    QCOMPARE(m_fixture.prompt().shown, QStringList{shown});
    QCOMPARE(m_fixture.scalar(count).toInt(), before);
    QCOMPARE(m_fixture.column(rows), storedBefore);
}

void TestEditorInputs::acceptedInputIsStored_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("typing");
    QTest::addColumn<QString>("check"); // a query whose first value must read "1"
    QTest::newRow("leave of one day")
        << u"leave"_s << QStringList{u"DEBUT=15/12/2026"_s, u"FIN=15/12/2026"_s}
        << u"SELECT COUNT(*) FROM EFFECTIF_VACANCES WHERE DEBUT = '2026-12-15' AND FIN = '2026-12-15'"_s;
    QTest::newRow("leave without an end")
        << u"leave"_s << QStringList{u"DEBUT=15/12/2026"_s}
        << u"SELECT COUNT(*) FROM EFFECTIF_VACANCES WHERE DEBUT = '2026-12-15' AND FIN IS NULL"_s;
    QTest::newRow("device with the digits of a port typed among letters")
        << u"device"_s << QStringList{u"N_POINTEUS=02"_s, u"IP=127.0.0.5"_s, u"PORT=43x70"_s}
        << u"SELECT COUNT(*) FROM POINTEUS WHERE N_POINTEUS = '02' AND PORT = 4370"_s;
    QTest::newRow("line with no end")
        << u"line"_s << QStringList{u"NOM_TIMING=Soire"_s, u"DEBUT=01/01/2026"_s}
        << u"SELECT COUNT(*) FROM TYPE_TIMING_LIG WHERE TYPE_TIMING1 = 'Nuit' AND NOM_TIMING = 'Soire'"_s;
}

void TestEditorInputs::acceptedInputIsStored()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, typing);
    QFETCH(QString, check);
    OpenScreen s = open(screen);
    QVERIFY(s.list);
    m_fixture.prompt().shown.clear();
    ModalDriver driver;
    bool closed = false;
    driver.expect([&](QDialog* editor) {
        fill(editor, typing);
        QTest::mouseClick(editor->findChild<QPushButton*>(u"OK"_s), Qt::LeftButton);
        closed = !editor->isVisible();
    });
    QTest::mouseClick(s.list->addButton(), Qt::LeftButton);
    QCOMPARE(m_fixture.prompt().shown, QStringList());
    QVERIFY(closed);
    QCOMPARE(m_fixture.scalar(check).toInt(), 1);
}

void TestEditorInputs::deleteQuestionCountsTheRowsItChanges_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("question");
    QTest::newRow("a schedule that types work")
        << u"timing"_s << u"JOUR"_s
        << u"confirm: Confirmez la Suppression ?  JOUR\n\n2 ligne(s) de types de timing qui nomment cet "
           u"horaire"
           " seront supprimée(s).\n2 employé(s) ne travailleront plus cet horaire."_s;
    QTest::newRow("a type with lines and staff")
        << u"type"_s << u"Nuit"_s
        << u"confirm: Confirmez la Suppression ?  Nuit\n\n1 ligne(s) de ce type seront supprimée(s).\n"
           "2 employé(s) de ce type n'auront plus d'horaire."_s;
    QTest::newRow("a clock that staff name") << u"device"_s << u"01"_s
                                             << u"confirm: Confirmez la Suppression ?  01\n\n2 employé(s) "
                                                u"gardent le numéro de cette pointeuse, qui ne "
                                                "sera plus enregistrée."_s;
}

void TestEditorInputs::deleteQuestionCountsTheRowsItChanges()
{
    QFETCH(QString, screen);
    QFETCH(QString, key);
    QFETCH(QString, question);
    if (screen == u"timing")
        QVERIFY(m_fixture.exec(
            u"INSERT INTO TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT) VALUES ('Nuit', 'JOUR',"
            " '2026-02-01')"_s));
    OpenScreen s = open(screen);
    QVERIFY(s.list);
    QVERIFY(s.list->selectKeyValues({key}));
    m_fixture.prompt().shown.clear();
    m_fixture.prompt().confirmAnswers = {true, false};
    QTest::mouseClick(s.list->deleteButton(), Qt::LeftButton);
    QCOMPARE(m_fixture.prompt().shown, (QStringList{question, question}));
    QVERIFY(s.list->selectKeyValues({key})); // a No at the second question keeps the row
}

QTEST_MAIN(TestEditorInputs)
#include "tst_editor_inputs.moc"
