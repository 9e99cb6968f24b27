// "Import Excel" of the staff screen when the register is not empty: the replace question
// names what "Oui" deletes, a second question confirms it, replacing needs its own right,
// and an older database gets that right when it connects.
#include "data/Sql.h"
#include "staff/StaffImport.h"
#include "staff/TF_EFFECTIF.h"
#include "tests/staff/StaffTestSupport.h"
#include "tests/support/SheetFiles.h"
#include "ui/list/ListScreen.h"

#include <QSqlError>
#include <QTemporaryDir>
#include <QToolButton>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

using Choice = Prompt::Choice;

const QString Deleted =
    u"3 employés, 1 204 pointages, 2 lignes journalières et 1 résultat mensuel seront supprimés"_s;
const QString Question =
    u"choose: Remplacer l'effectif ?\n\n"_s + Deleted +
    u".\n\nOui : remplacer ; Non : ajouter les lignes du fichier ; Annuler : ne rien importer."_s;
const QString Confirmation = u"confirm: Confirmez la Suppression ?  "_s + Deleted;
const QString WithoutRight = u"confirm: Remplacer l'effectif demande le droit EFFECTIF_REMPLACER.\n\n"
                             "Ajouter les lignes du fichier à l'effectif ?"_s;
const QString Cancelled = u"message: Import annulé : la base n'a pas été modifiée."_s;

// The register and what hangs on it, as counts and staff numbers.
struct Rows
{
    QString staff; // numbers, in order
    int punches = 0, daily = 0, results = 0;
};

} // namespace

class TestStaffReplace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void countsAreFrench_data();
    void countsAreFrench();
    void questionNamesWhatReplacingDeletes_data();
    void questionNamesWhatReplacingDeletes();
    void withoutTheRightNoQuestionOffersReplacing_data();
    void withoutTheRightNoQuestionOffersReplacing();
    void olderDatabaseGetsTheRightWhenItConnects_data();
    void olderDatabaseGetsTheRightWhenItConnects();

private:
    Rows rows();
    void importFile(const QList<Choice>& choices, const QList<bool>& confirms);
    UsersFixture m_fixture;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStaffReplace::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.restore(&error), qPrintable(error));
}

void TestStaffReplace::init()
{
    QString error;
    QVERIFY2(m_fixture.reset(&error), qPrintable(error));
    QVERIFY(resetStaffRows(m_fixture));
    for (const char* table : {"POINTAGE", "POINTAGE_P", "RESULT", "GRID_EFFECTIF"})
        QVERIFY(m_fixture.exec(u"DELETE FROM "_s + QString::fromLatin1(table)));
    QVERIFY(
        m_fixture.exec(u"INSERT INTO GRID_EFFECTIF (MATRICULE, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, NOM,"
                       " PRENOM, FONCTION1) VALUES (1, 255, 255, 255, 2, 3, 255)"_s));
    // Three staff, a month of punches (over a thousand), two daily rows and one result.
    for (const QString& number : {u"050"_s, u"051"_s, u"052"_s})
        QVERIFY(addStaff(m_fixture, number, u"ANCIEN"_s));
    {
        QSqlDatabase db = m_fixture.db();
        QVERIFY(db.transaction());
        QSqlQuery punch(db);
        QVERIFY(punch.prepare(u"INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES ('050', ?, '')"_s));
        const QDateTime first(QDate(2025, 12, 1), QTime(8, 0), Qt::UTC);
        for (int i = 0; i < 1204; ++i) {
            punch.bindValue(0, toDbDateTime(first.addSecs(60 * i)));
            QVERIFY2(punch.exec(), qPrintable(punch.lastError().text()));
        }
        QVERIFY(db.commit());
    }
    QVERIFY(m_fixture.exec(u"INSERT INTO POINTAGE_P (MATRICULE, NOM_TIMING, MOIS, JOUR)"
                           " VALUES ('050', 'JOUR', '2025-12', '2025-12-01')"_s));
    QVERIFY(m_fixture.exec(u"INSERT INTO POINTAGE_P (MATRICULE, NOM_TIMING, MOIS, JOUR)"
                           " VALUES ('050', 'JOUR', '2025-12', '2025-12-02')"_s));
    QVERIFY(m_fixture.exec(
        u"INSERT INTO RESULT (MATRICULE, MOIS, NOM_TIMING) VALUES ('050', '2025-12', 'JOUR')"_s));
    m_dir = std::make_unique<QTemporaryDir>();
    const QString file = m_dir->filePath(u"effectif.csv"_s);
    QVERIFY(writeCsv(file, {u"MATRICULE;NOM;PRENOM"_s, u"100;benali;amine"_s, u"051;doublon;x"_s}));
}

void TestStaffReplace::cleanupTestCase()
{
    m_fixture.release();
}

Rows TestStaffReplace::rows()
{
    return {m_fixture.column(u"SELECT MATRICULE FROM EFFECTIF ORDER BY MATRICULE"_s).join(u','),
            m_fixture.scalar(u"SELECT COUNT(*) FROM POINTAGE"_s).toInt(),
            m_fixture.scalar(u"SELECT COUNT(*) FROM POINTAGE_P"_s).toInt(),
            m_fixture.scalar(u"SELECT COUNT(*) FROM RESULT"_s).toInt()};
}

void TestStaffReplace::importFile(const QList<Choice>& choices, const QList<bool>& confirms)
{
    std::unique_ptr<QWidget> screen(createStaffScreen(m_fixture.data(), nullptr));
    screen->show();
    ScriptedPrompt& prompt = m_fixture.prompt();
    prompt.fileAnswers = {m_dir->filePath(u"effectif.csv"_s)};
    prompt.choiceAnswers = choices;
    prompt.confirmAnswers = confirms;
    QTest::mouseClick(child<QToolButton>(screen.get(), u"B_Import_Excel"_s), Qt::LeftButton);
    QCOMPARE(prompt.unscripted, 0);
    QVERIFY(prompt.choiceAnswers.isEmpty() && prompt.confirmAnswers.isEmpty());
    // The grid shows what the register holds afterwards.
    QCOMPARE(columnTexts(screen->findChild<ListScreen*>()->grid(), 0).join(u','), rows().staff);
}

void TestStaffReplace::countsAreFrench_data()
{
    QTest::addColumn<qint64>("employees");
    QTest::addColumn<qint64>("punches");
    QTest::addColumn<qint64>("daily");
    QTest::addColumn<qint64>("results");
    QTest::addColumn<QString>("text");
    QTest::newRow("the example") << qint64(12) << qint64(4812) << qint64(1204) << qint64(38)
                                 << u"12 employés, 4 812 pointages, 1 204 lignes journalières et 38 résultats"
                                    " mensuels seront supprimés"_s;
    QTest::newRow("none and one are singular")
        << qint64(0) << qint64(1) << qint64(0) << qint64(1)
        << u"0 employé, 1 pointage, 0 ligne journalière et 1 résultat mensuel seront supprimés"_s;
    QTest::newRow("millions")
        << qint64(2) << qint64(12345678) << qint64(1000) << qint64(999)
        << u"2 employés, 12 345 678 pointages, 1 000 lignes journalières et 999 résultats"
           " mensuels seront supprimés"_s;
}

void TestStaffReplace::countsAreFrench()
{
    QFETCH(qint64, employees);
    QFETCH(qint64, punches);
    QFETCH(qint64, daily);
    QFETCH(qint64, results);
    QFETCH(QString, text);
    QCOMPARE((staff::ReplacedRows{employees, punches, daily, results}.text()), text);
}

void TestStaffReplace::questionNamesWhatReplacingDeletes_data()
{
    QTest::addColumn<QList<Choice>>("choices");
    QTest::addColumn<QList<bool>>("confirms");
    QTest::addColumn<QStringList>("questions"); // after the file dialog
    QTest::addColumn<QString>("ending");        // start of the last thing shown
    QTest::addColumn<QString>("staff");
    QTest::addColumn<int>("punches");
    QTest::addColumn<int>("daily");
    QTest::addColumn<int>("results");
    const QString kept = u"050,051,052"_s;
    QTest::newRow("Oui, confirmed: replaced")
        << QList<Choice>{Choice::Yes} << QList<bool>{true} << QStringList{Question, Confirmation}
        << u"summary: Import terminé."_s << u"051,100"_s << 0 << 0 << 0;
    QTest::newRow("Oui, then No: nothing changes")
        << QList<Choice>{Choice::Yes} << QList<bool>{false} << QStringList{Question, Confirmation}
        << Cancelled << kept << 1204 << 2 << 1;
    QTest::newRow("Non: added") << QList<Choice>{Choice::No} << QList<bool>{} << QStringList{Question}
                                << u"summary: Import terminé."_s << u"050,051,052,100"_s << 1204 << 2 << 1;
    QTest::newRow("Annuler: nothing changes") << QList<Choice>{Choice::Cancel} << QList<bool>{}
                                              << QStringList{Question} << Cancelled << kept << 1204 << 2 << 1;
}

void TestStaffReplace::questionNamesWhatReplacingDeletes()
{
    QFETCH(QList<Choice>, choices);
    QFETCH(QList<bool>, confirms);
    QFETCH(QStringList, questions);
    QFETCH(QString, ending);
    QFETCH(QString, staff);
    QFETCH(int, punches);
    QFETCH(int, daily);
    QFETCH(int, results);
    m_fixture.data().setEFFECTIF_REMPLACER(true);
    importFile(choices, confirms);
    const QStringList shown = m_fixture.prompt().shown;
    QCOMPARE(shown.size(), questions.size() + 2);
    QCOMPARE(shown.mid(1, questions.size()), questions);
    QVERIFY2(shown.last().startsWith(ending), qPrintable(shown.last()));
    const Rows after = rows();
    QCOMPARE(after.staff, staff);
    QCOMPARE(after.punches, punches);
    QCOMPARE(after.daily, daily);
    QCOMPARE(after.results, results);
    if (punches == 0)
        QVERIFY2(shown.last().contains(u"\nDonnées précédentes supprimées : 3 employé(s), 1204 pointage(s),"
                                       " 2 ligne(s) journalière(s), 1 résultat(s) du mois."_s),
                 qPrintable(shown.last()));
}

void TestStaffReplace::withoutTheRightNoQuestionOffersReplacing_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("staff");
    QTest::newRow("Oui adds the rows") << true << u"050,051,052,100"_s;
    QTest::newRow("Non imports nothing") << false << u"050,051,052"_s;
}

void TestStaffReplace::withoutTheRightNoQuestionOffersReplacing()
{
    QFETCH(bool, add);
    QFETCH(QString, staff);
    m_fixture.data().setEFFECTIF_REMPLACER(false);
    importFile({}, {add});
    const QStringList shown = m_fixture.prompt().shown;
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(1), WithoutRight);
    for (const QString& line : shown)
        QVERIFY2(!line.startsWith(u"choose:"_s), qPrintable(line));
    QVERIFY2(shown.last().startsWith(add ? u"summary: Import terminé."_s : Cancelled),
             qPrintable(shown.last()));
    const Rows after = rows();
    QCOMPARE(after.staff, staff);
    QCOMPARE(after.punches, 1204);
    QCOMPARE(after.daily, 2);
    QCOMPARE(after.results, 1);
}

void TestStaffReplace::olderDatabaseGetsTheRightWhenItConnects_data()
{
    QTest::addColumn<bool>("taskThere");
    QTest::addColumn<QStringList>("rights"); // user/VALIDE after connecting, by user
    QTest::newRow("older database: admin granted, others refused")
        << false << QStringList{u"admin/1"_s, u"paie/0"_s, u"saisie/0"_s};
    // A database that has the task keeps its rows as they are, a missing one included.
    QTest::newRow("task there: rows kept") << true << QStringList{u"admin/0"_s, u"saisie/1"_s};
}

void TestStaffReplace::olderDatabaseGetsTheRightWhenItConnects()
{
    QFETCH(bool, taskThere);
    QFETCH(QStringList, rights);
    for (const QString& user : {u"saisie"_s, u"paie"_s})
        QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES (?, '')"_s, {user}));
    QVERIFY(m_fixture.exec(u"DELETE FROM TACHE WHERE TACHE = 'EFFECTIF_REMPLACER'"_s));
    if (taskThere) {
        QVERIFY(m_fixture.exec(u"INSERT INTO TACHE (TACHE, BUTTON_AR) VALUES ('EFFECTIF_REMPLACER', '')"_s));
        QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE)"
                               " VALUES ('admin', 'EFFECTIF_REMPLACER', 0)"_s));
        QVERIFY(m_fixture.exec(u"INSERT INTO UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE)"
                               " VALUES ('saisie', 'EFFECTIF_REMPLACER', 1)"_s));
    }
    // The connection also adds the home board's right, which this fixture's rows lack.
    const QString others = u"SELECT COUNT(*) FROM UTILISATEUR_TACHE"
                           " WHERE TACHE NOT IN ('EFFECTIF_REMPLACER', 'ACCUEIL_TABLEAU')"_s;
    const int otherRights = m_fixture.scalar(others).toInt();

    TData1& data = m_fixture.data();
    DbError error;
    QVERIFY2(data.connectFirebird(data.serverName(), data.databaseName(), &error), qPrintable(error.text));
    QCOMPARE(m_fixture.scalar(u"SELECT COUNT(*) FROM TACHE WHERE TACHE = 'EFFECTIF_REMPLACER'"_s).toInt(), 1);
    QCOMPARE(m_fixture.column(u"SELECT UTILISATEUR || '/' || VALIDE FROM UTILISATEUR_TACHE"
                              " WHERE TACHE = 'EFFECTIF_REMPLACER' ORDER BY UTILISATEUR"_s),
             rights);
    QCOMPARE(m_fixture.scalar(others).toInt(), otherRights);
    // Connecting again changes nothing.
    QVERIFY2(data.connectFirebird(data.serverName(), data.databaseName(), &error), qPrintable(error.text));
    QCOMPARE(m_fixture.column(u"SELECT UTILISATEUR || '/' || VALIDE FROM UTILISATEUR_TACHE"
                              " WHERE TACHE = 'EFFECTIF_REMPLACER' ORDER BY UTILISATEUR"_s),
             rights);
    QVERIFY(m_fixture.prompt().shown.isEmpty());
}

QTEST_MAIN(TestStaffReplace)
#include "tst_staff_replace.moc"
