/*
 * Drives PunchHistory against a Firebird database supplied by AttendanceFixture and checks both
 * the punches and the audit rows each change leaves behind. init() builds a fixture before every
 * test row and cleanup() drops it, so a test starts with no audit rows and its counts can be
 * exact. Most tests make changes through PunchHistory, then look at the tables with scalar counts
 * or read the rows back with read(). Others go round that class: raw SQL tries to alter audit
 * rows, a second connection rebuilds a dropped table, and the batch program prints what was
 * recorded. SQL Server is covered only by a syntax check of its texts.
 */
#include "attendance/PunchHistory.h"
#include "attendance/PunchStore.h"
#include "data/PunchHistoryTable.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TsqlCheck.h"

#include <QSqlQuery>
#include <QSysInfo>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// The text is parsed as local time and then relabelled UTC, which keeps the clock digits:
// "2025-06-02 08:00:00" stays 08:00 whatever the machine's zone. Converting instead of relabelling
// would shift the expected instants by the local offset.
QDateTime at(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// The expected lines in batchPrintsTheRows_data() spell these two values out, so a change here
// must be made there too.
const WorkHolder Officer{u"paie"_s, u"POSTE-PAIE"_s};

// The audit table's definition as the server holds it: columns, keys and indexes,
// triggers and the exception they raise.
QStringList describeTable(AttendanceFixture& fx)
{
    // Each query that can return several rows has an ORDER BY, so two descriptions of the same
    // schema compare equal as plain lists. Index and trigger names are part of the result, so a
    // rebuilt table must get the same names back.
    const QString queries[] = {
        u"SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, RF.RDB$NULL_FLAG,"
        " RF.RDB$IDENTITY_TYPE FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME ="
        " RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'POINTAGE_HISTORIQUE' ORDER BY RF.RDB$FIELD_POSITION"_s,
        u"SELECT TRIM(I.RDB$INDEX_NAME), TRIM(S.RDB$FIELD_NAME), I.RDB$UNIQUE_FLAG FROM RDB$INDICES I"
        " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
        " WHERE I.RDB$RELATION_NAME = 'POINTAGE_HISTORIQUE' ORDER BY 1, S.RDB$FIELD_POSITION"_s,
        u"SELECT TRIM(RDB$TRIGGER_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS"
        " WHERE RDB$RELATION_NAME = 'POINTAGE_HISTORIQUE' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"_s,
        u"SELECT TRIM(RDB$EXCEPTION_NAME), RDB$MESSAGE FROM RDB$EXCEPTIONS"
        " WHERE RDB$EXCEPTION_NAME = 'E_POINTAGE_HISTORIQUE'"_s};
    QStringList lines;
    for (const QString& sql : queries) {
        QSqlQuery q(fx.db());
        // A failed query replaces the whole result with a single line naming the statement. That
        // line equals neither an empty list nor a full description, so the comparisons in the
        // upgrade test fail and show the SQL.
        if (!q.exec(sql))
            return {u"error: "_s + sql};
        while (q.next()) {
            QStringList cells;
            // A NULL cell becomes an empty string, so a column without a null flag shows as
            // nothing between two bars.
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            lines << cells.join(u'|');
        }
    }
    return lines;
}

// Opens the fixture's database file a second time through TData1, as a separate connection that
// ends when data goes out of scope. Only the success flag and whatever connecting did to the
// schema outlive the call; the upgrade test depends on that second effect.
bool reconnect(AttendanceFixture& fx)
{
    RecordingPlatform platform;
    ScriptedPrompt prompt;
    TData1 data(fx.database().settings(), platform, prompt, ProgramFolder(fx.database().folder()));
    return data.connectFirebird(u"127.0.0.1"_s, fx.database().file(), nullptr);
}

} // namespace

// The punch audit on the real server: every change leaves its row, rows never change.
class TestPunchHistory : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs these slots in the order declared, feeding each test the rows of its _data twin.
    // init() and cleanup() surround every single row, not just every function.
    void init();
    void cleanup();
    void eachChangeLeavesItsRow_data();
    void eachChangeLeavesItsRow();
    void refusedReasonStoresNothing_data();
    void refusedReasonStoresNothing();
    void refusedPunchLeavesNoAuditRow();
    void deletingAGonePunchRecordsNothing();
    void summaryFollowsItsLoadsTransaction_data();
    void summaryFollowsItsLoadsTransaction();
    void auditRowsCannotChange_data();
    void auditRowsCannotChange();
    void readFiltersByNumberAndPeriod_data();
    void readFiltersByNumberAndPeriod();
    void punchListShowsAuthorAndReason();
    void olderDatabaseUpgradedTwiceEqualsOnce();
    void batchPrintsTheRows_data();
    void batchPrintsTheRows();
    void batchRefusesMalformedCommandLines_data();
    void batchRefusesMalformedCommandLines();
    void sqlServerTextsPassTheSyntaxCheck();

private:
    // Null outside a running test. Objects built from its connection must not outlive the test
    // function, because cleanup() destroys the fixture right after.
    std::unique_ptr<AttendanceFixture> m_fx;
};

// A failed check here keeps the test function from running. Number 7 is the one staff record
// added, which is why the expected name is "NOM_7 Prenom" for its punches.
void TestPunchHistory::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    QVERIFY(m_fx->addStaff(u"7"_s, QVariant()));
}

void TestPunchHistory::cleanup()
{
    m_fx.reset();
}

// The test first stores one clock punch, and punchesLeft counts from there: typing one gives 2,
// deleting it gives 0, and a summary leaves 1 because it records a load without touching the
// punches.
void TestPunchHistory::eachChangeLeavesItsRow_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("matricule");
    QTest::addColumn<QDateTime>("temps");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("motif");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("punchesLeft");
    const QDateTime t = at(u"2025-06-03 08:01:00"_s);
    QTest::newRow("typed punch") << u"add"_s << u"AJOUT"_s << u"7"_s << t << u"R"_s << u"badge oublié"_s
                                 << QString() << 2;
    // The instant must be exactly that of the punch the test stores beforehand, or there would be
    // nothing to delete. The empty state is that of a clock punch, where a typed one carries "R".
    QTest::newRow("deleted clock punch")
        << u"delete"_s << u"SUPPRESSION"_s << u"7"_s << at(u"2025-06-02 08:00:00"_s) << QString()
        << u"double badgeage"_s << QString() << 0;
    QTest::newRow("spreadsheet import") << u"import"_s << u"IMPORT"_s << QString() << QDateTime() << QString()
                                        << QString() << u"/données/juin.xlsx"_s << 1;
    QTest::newRow("replacing download") << u"download"_s << u"CHARGEMENT"_s << QString() << QDateTime()
                                        << QString() << QString() << u"Pointeuses 1, 3"_s << 1;
}

// One body serves four kinds of change. The change column picks the call, and the other columns
// say what the single resulting audit row must hold.
void TestPunchHistory::eachChangeLeavesItsRow()
{
    QFETCH(QString, change);
    QFETCH(QString, action);
    QFETCH(QString, matricule);
    QFETCH(QDateTime, temps);
    QFETCH(QString, state);
    QFETCH(QString, motif);
    QFETCH(QString, source);
    QFETCH(int, punchesLeft);
    QVERIFY(m_fx->addPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s)));
    PunchHistory history(m_fx->adb());
    DbError error;
    bool deleted = false;
    // Two blanks are put before the reason so that the comparison with the bare motif further down
    // proves the trimming. Any change value not named in this chain ends in the download branch.
    if (change == u"add")
        QVERIFY2(history.addTypedPunch(matricule, temps, Officer, u"  "_s + motif, &error),
                 qPrintable(error.text));
    else if (change == u"delete")
        QVERIFY2(history.deleteTypedPunch(matricule, temps, Officer, motif, &deleted, &error),
                 qPrintable(error.text));
    else if (change == u"import")
        QVERIFY2(history.recordSummary(PunchAction::Imported, source, 120, 4, Officer, &error),
                 qPrintable(error.text));
    else
        QVERIFY2(history.recordSummary(PunchAction::Downloaded, PunchHistory::clocksSource({u"1"_s, u"3"_s}),
                                       120, 4, {u"kova-batch"_s, QString()}, &error),
                 qPrintable(error.text));
    // Only the deletion sets the flag; for the other changes it keeps its initial false.
    QCOMPARE(deleted, change == u"delete");
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE"_s).toInt(), punchesLeft);

    // An empty filter sets no bound and no number, so exactly one row here also proves that the
    // change wrote nothing extra.
    const auto rows = history.read({}, &error);
    QVERIFY2(rows, qPrintable(error.text));
    QCOMPARE(rows->size(), 1);
    const PunchHistoryRow& row = rows->first();
    QCOMPARE(row.action, action);
    QCOMPARE(row.matricule, matricule);
    QCOMPARE(row.temps, temps);
    QCOMPARE(row.pointage1, state);
    QCOMPARE(row.motif, motif); // stored trimmed
    QCOMPARE(row.source, source);
    const bool summary = change == u"import" || change == u"download";
    // Counts belong to summaries only. A single punch must give no value at all rather than 0,
    // since 0 would read as a load that added nothing.
    QCOMPARE(row.ajoutes, summary ? std::optional<int>(120) : std::nullopt);
    QCOMPARE(row.supprimes, summary ? std::optional<int>(4) : std::nullopt);
    // The download was recorded with an empty workstation, and the row must then carry this
    // machine's host name.
    if (change == u"download") {
        QCOMPARE(row.utilisateur, u"kova-batch"_s);
        QCOMPARE(row.poste, QSysInfo::machineHostName());
    } else {
        QCOMPARE(row.utilisateur, Officer.user);
        QCOMPARE(row.poste, Officer.workstation);
    }
    QVERIFY(row.dateModif.isValid());
    // The local clock reading is relabelled UTC, as at() does, so that clock digits are compared.
    // The margin of one day (86400 s) allows for a server in another zone: a 10 hour difference is
    // 36000 s and passes.
    QVERIFY(qAbs(row.dateModif.secsTo(QDateTime(QDateTime::currentDateTime().date(),
                                                QDateTime::currentDateTime().time(), Qt::UTC))) < 86400);
    // The name comes from the staff record of the punch's number, so a summary, which has no
    // number, has no name either.
    QCOMPARE(row.nomPrenom, matricule.isEmpty() ? QString() : u"NOM_7 Prenom"_s);
}

void TestPunchHistory::refusedReasonStoresNothing_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << u"Saisissez le motif : il est obligatoire."_s;
    QTest::newRow("blank") << u"   "_s << u"Saisissez le motif : il est obligatoire."_s;
    // 201 characters is the shortest reason over the limit of 200, and the message must quote the
    // actual length.
    QTest::newRow("too long") << QString(201, u'x')
                              << u"Le motif ne peut dépasser 200 caractères (il en a 201)."_s;
}

// The same reason goes through reasonProblem(), a typed punch and a deletion. The caller can
// therefore show the message before trying, and still gets it from the change itself.
void TestPunchHistory::refusedReasonStoresNothing()
{
    QFETCH(QString, reason);
    QFETCH(QString, message);
    QVERIFY(m_fx->addPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s)));
    PunchHistory history(m_fx->adb());
    QCOMPARE(PunchHistory::reasonProblem(reason), message);
    DbError error;
    QVERIFY(!history.addTypedPunch(u"7"_s, at(u"2025-06-03 08:00:00"_s), Officer, reason, &error));
    QCOMPARE(error.text, message);
    // Starts as true so that the check below proves the method clears the flag even when it
    // refuses the reason.
    bool deleted = true;
    QVERIFY(
        !history.deleteTypedPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s), Officer, reason, &deleted, &error));
    QVERIFY(!deleted);
    // The one punch left is the one stored at the start: the typed one was not added and the
    // deletion did not remove it.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE"_s).toInt(), 1);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_HISTORIQUE"_s).toInt(), 0);
}

void TestPunchHistory::refusedPunchLeavesNoAuditRow()
{
    // The same instant twice: the store refuses the second, and its audit row goes with it.
    QVERIFY(m_fx->addPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s)));
    PunchHistory history(m_fx->adb());
    DbError error;
    // The reason is valid here, so the refusal can only come from the punch itself.
    QVERIFY(!history.addTypedPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s), Officer, u"retard"_s, &error));
    QVERIFY(error.isSet());
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_HISTORIQUE"_s).toInt(), 0);
    // The connection is usable afterwards: no transaction was left open.
    QVERIFY2(
        history.addTypedPunch(u"7"_s, at(u"2025-06-02 17:00:00"_s), Officer, u"sortie oubliée"_s, &error),
        qPrintable(error.text));
    // Counts the accepted 17:00 punch alone; a leftover from the refused one would make it 2.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_HISTORIQUE"_s).toInt(), 1);
}

// Deleting a punch that is not there is a success with deleted left at false, not an error, and it
// writes no audit row. Two cases are covered: a row in state "N" at that instant, and no row at
// all.
void TestPunchHistory::deletingAGonePunchRecordsNothing()
{
    QVERIFY(m_fx->addPunch(u"7"_s, at(u"2025-06-02 12:00:00"_s), u"N"_s)); // a placeholder is not listed
    PunchHistory history(m_fx->adb());
    DbError error;
    bool deleted = true;
    QVERIFY(history.deleteTypedPunch(u"7"_s, at(u"2025-06-02 12:00:00"_s), Officer, u"erreur"_s, &deleted,
                                     &error));
    QVERIFY(!deleted);
    QVERIFY(history.deleteTypedPunch(u"7"_s, at(u"2025-06-09 12:00:00"_s), Officer, u"erreur"_s, &deleted,
                                     &error));
    QVERIFY(!deleted);
    // The "N" row is still there, so the first deletion did not remove it.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE"_s).toInt(), 1);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_HISTORIQUE"_s).toInt(), 0);
}

void TestPunchHistory::summaryFollowsItsLoadsTransaction_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("load committed") << true;
    QTest::newRow("load rolled back") << false;
}

// recordSummary() has to join the transaction already open on the connection. If it committed on
// its own, the rolled back case would leave an audit row for a load that never happened.
void TestPunchHistory::summaryFollowsItsLoadsTransaction()
{
    QFETCH(bool, commit);
    PunchHistory history(m_fx->adb());
    DbError error;
    {
        // The inner block matters: without a commit, the load is rolled back when this object is
        // destroyed at the closing brace, before the counts are taken.
        Transaction load(m_fx->db());
        QVERIFY(load.isActive());
        QVERIFY(m_fx->addPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s)));
        QVERIFY2(history.recordSummary(PunchAction::Imported, u"juin.csv"_s, 1, 0, Officer, &error),
                 qPrintable(error.text));
        if (commit)
            QVERIFY(load.commit(&error));
    }
    // Punch and summary must share one fate, both 1 after a commit and both 0 after a rollback.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE"_s).toInt(), commit ? 1 : 0);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_HISTORIQUE"_s).toInt(), commit ? 1 : 0);
}

// Each statement matches the single row the test writes for number 7. Firebird triggers fire per
// row, so a statement that matched nothing would succeed and prove nothing.
void TestPunchHistory::auditRowsCannotChange_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("update") << u"UPDATE POINTAGE_HISTORIQUE SET MOTIF = 'autre'"_s;
    QTest::newRow("delete one") << u"DELETE FROM POINTAGE_HISTORIQUE WHERE MATRICULE = '7'"_s;
    QTest::newRow("delete all") << u"DELETE FROM POINTAGE_HISTORIQUE"_s;
}

void TestPunchHistory::auditRowsCannotChange()
{
    QFETCH(QString, sql);
    PunchHistory history(m_fx->adb());
    DbError error;
    QVERIFY(history.addTypedPunch(u"7"_s, at(u"2025-06-03 08:00:00"_s), Officer, u"retard"_s, &error));
    QSqlQuery q(m_fx->db());
    QVERIFY2(!execSql(q, sql, {}, &error, "test"), "the server let an audit row change");
    // Looks for the wording of the audit exception, so that a failure for another reason, such as
    // a syntax error, does not pass for protection.
    QVERIFY2(error.text.contains(u"ne se modifie pas et ne se supprime pas"_s), qPrintable(error.text));
    // Reads the row back after the refused statement: it must still exist with its first reason.
    const auto rows = history.read({}, &error);
    QVERIFY(rows);
    QCOMPARE(rows->size(), 1);
    QCOMPARE(rows->first().motif, u"retard"_s);
}

// The test writes three audit rows, two for number 7 (typed, then deleted) and one for number 8,
// all stamped today. The row counts follow from that, for example 2 for "7" from yesterday to
// tomorrow.
void TestPunchHistory::readFiltersByNumberAndPeriod_data()
{
    QTest::addColumn<QString>("matricule");
    QTest::addColumn<int>("fromDays"); // from today, 999: no bound
    QTest::addColumn<int>("toDays");
    QTest::addColumn<int>("rows");
    QTest::newRow("everything") << QString() << 999 << 999 << 3;
    QTest::newRow("one number") << u"7"_s << 999 << 999 << 2;
    // The blanks around 8 must be ignored, otherwise this would find nothing.
    QTest::newRow("number with blanks") << u" 8 "_s << 999 << 999 << 1;
    QTest::newRow("unknown number") << u"9"_s << 999 << 999 << 0;
    // Both bounds are the same day and the rows are still found, so the last day counts in full.
    // An upper bound taken as midnight at its start would lose rows stamped later that day.
    QTest::newRow("today") << QString() << 0 << 0 << 3;
    QTest::newRow("from tomorrow") << QString() << 1 << 999 << 0;
    QTest::newRow("until yesterday") << QString() << 999 << -1 << 0;
    QTest::newRow("number and period") << u"7"_s << -1 << 1 << 2;
}

void TestPunchHistory::readFiltersByNumberAndPeriod()
{
    QFETCH(QString, matricule);
    QFETCH(int, fromDays);
    QFETCH(int, toDays);
    QFETCH(int, rows);
    PunchHistory history(m_fx->adb());
    DbError error;
    QVERIFY(history.addTypedPunch(u"7"_s, at(u"2025-06-03 08:00:00"_s), Officer, u"retard"_s, &error));
    QVERIFY(history.addTypedPunch(u"8"_s, at(u"2025-06-03 08:00:00"_s), Officer, u"retard"_s, &error));
    bool deleted = false;
    // The deletion adds a second row for number 7 and leaves the row of the typing in place.
    QVERIFY(history.deleteTypedPunch(u"7"_s, at(u"2025-06-03 08:00:00"_s), Officer, u"erreur"_s, &deleted,
                                     &error));
    // The server's day, as the rows record it.
    const QDate today = m_fx->scalar(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s).toDate();
    // 999 becomes a null QDate, which leaves that side of the period open; other values are day
    // offsets, so -1 is yesterday.
    PunchHistoryFilter filter{matricule, fromDays == 999 ? QDate() : today.addDays(fromDays),
                              toDays == 999 ? QDate() : today.addDays(toDays)};
    const auto read = history.read(filter, &error);
    QVERIFY2(read, qPrintable(error.text));
    QCOMPARE(read->size(), rows);
}

// One instant is typed, deleted and typed again by someone else. The deletion in between is needed
// because the same instant cannot be stored twice.
void TestPunchHistory::punchListShowsAuthorAndReason()
{
    QVERIFY(m_fx->addPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s)));
    PunchHistory history(m_fx->adb());
    DbError error;
    const QDateTime typed = at(u"2025-06-02 17:00:00"_s);
    QVERIFY(history.addTypedPunch(u"7"_s, typed, Officer, u"première saisie"_s, &error));
    bool deleted = false;
    QVERIFY(history.deleteTypedPunch(u"7"_s, typed, Officer, u"erreur d'heure"_s, &deleted, &error));
    QVERIFY(history.addTypedPunch(u"7"_s, typed, {u"chef"_s, u"ATELIER"_s}, u"sortie oubliée"_s, &error));
    const auto rows = PunchStore(m_fx->adb()).punchList(&error);
    QVERIFY2(rows, qPrintable(error.text));
    // The 17:00 punch has three audit rows behind it but must appear once, so looking up the
    // author may not multiply the punches.
    QCOMPARE(rows->size(), 2);
    QCOMPARE(rows->at(0).auteur, QString()); // from the clocks
    QCOMPARE(rows->at(0).motif, QString());
    QCOMPARE(rows->at(1).pointage1, u"R"_s);
    QCOMPARE(rows->at(1).auteur, u"chef"_s); // the latest typing counts
    QCOMPARE(rows->at(1).motif, u"sortie oubliée"_s);
}

// Imitates a database from before the audit by dropping its objects, then checks that connecting
// restores them and that repeating the upgrade changes neither schema nor rows.
void TestPunchHistory::olderDatabaseUpgradedTwiceEqualsOnce()
{
    const QStringList fresh = describeTable(*m_fx);
    // Guards the later comparisons: an error line or an empty description could otherwise match
    // itself and hide a failure.
    QVERIFY(fresh.size() > 12);
    // The order follows the dependencies. The trigger raises the exception, and Firebird refuses
    // to drop an exception that is still in use.
    for (const QString& drop :
         {u"DROP TRIGGER POINTAGE_HISTORIQUE_FIGE"_s, u"DROP TABLE POINTAGE_HISTORIQUE"_s,
          u"DROP EXCEPTION E_POINTAGE_HISTORIQUE"_s})
        QVERIFY(m_fx->exec(drop));
    QCOMPARE(describeTable(*m_fx), QStringList());

    QVERIFY(reconnect(*m_fx));
    QCOMPARE(describeTable(*m_fx), fresh);
    PunchHistory history(m_fx->adb());
    DbError error;
    // This row is written between the two upgrades, so that the second one is shown to keep
    // existing data as well as the definition.
    QVERIFY2(history.addTypedPunch(u"7"_s, at(u"2025-06-03 08:00:00"_s), Officer, u"retard"_s, &error),
             qPrintable(error.text));

    QVERIFY(reconnect(*m_fx));
    QCOMPARE(describeTable(*m_fx), fresh);
    // Runs the upgrade step once more directly, this time on the fixture's own connection.
    QVERIFY(PunchHistoryTable::ensure(m_fx->adb(), &error));
    QCOMPARE(describeTable(*m_fx), fresh);
    const auto rows = history.read({}, &error);
    QVERIFY(rows);
    QCOMPARE(rows->size(), 1);
    QCOMPARE(rows->first().motif, u"retard"_s);
    QSqlQuery q(m_fx->db());
    // The table holds one row at this point, so the trigger has something to fire on.
    QVERIFY(!q.exec(u"DELETE FROM POINTAGE_HISTORIQUE"_s)); // the trigger came back too
}

// The lines are expected in the order the changes were made: typing, deletion, import.
void TestPunchHistory::batchPrintsTheRows_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("lines"); // after the date and time of the change
    const QString typed = u"Ajout ; MATRICULE 7 (NOM_7 Prenom) ; pointage du 03/06/2025 à 08:00:00, état R ;"
                          " par « paie » sur « POSTE-PAIE » ; motif « badge oublié »"_s;
    // The deleted punch came from a clock and has an empty state, which is printed as "pointeuse"
    // instead of a blank.
    const QString removed = u"Suppression ; MATRICULE 7 (NOM_7 Prenom) ; pointage du 02/06/2025 à 08:00:00,"
                            " état pointeuse ; par « paie » sur « POSTE-PAIE » ; motif « double badgeage »"_s;
    const QString imported =
        u"Import ; « juin.xlsx » : 120 ajouté(s), 4 supprimé(s) ; par « paie » sur « POSTE-PAIE »"_s;
    QTest::newRow("everything") << QStringList{} << QStringList{typed, removed, imported};
    // The import drops out because a summary row carries no number to match.
    QTest::newRow("one number") << QStringList{u"--matricule"_s, u"7"_s} << QStringList{typed, removed};
    QTest::newRow("a period with the changes")
        << QStringList{u"--from"_s, u"2000-01-01"_s, u"--to"_s, u"2999-12-31"_s}
        << QStringList{typed, removed, imported};
    QTest::newRow("a period before them")
        << QStringList{u"--from"_s, u"2000-01-01"_s, u"--to"_s, u"2000-01-31"_s} << QStringList{};
}

// The batch receives the database by address and not through the fixture's connection, so it sees
// only committed changes. Its output is a connection line, the audit lines and a closing count.
void TestPunchHistory::batchPrintsTheRows()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, lines);
    QVERIFY(m_fx->addPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s)));
    PunchHistory history(m_fx->adb());
    DbError error;
    bool deleted = false;
    QVERIFY(history.addTypedPunch(u"7"_s, at(u"2025-06-03 08:00:00"_s), Officer, u"badge oublié"_s, &error));
    QVERIFY(history.deleteTypedPunch(u"7"_s, at(u"2025-06-02 08:00:00"_s), Officer, u"double badgeage"_s,
                                     &deleted, &error));
    QVERIFY(history.recordSummary(PunchAction::Imported, u"juin.xlsx"_s, 120, 4, Officer, &error));
    const BatchRun run = runKovaBatch(
        QStringList{u"audit"_s, u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file()} + options);
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QStringList printed = run.out.split(u'\n', Qt::SkipEmptyParts);
    // Both takeFirst() and takeLast() need an element, so the list must hold the two framing lines
    // even when no audit row matches. With all three changes it holds 5 lines.
    QVERIFY2(printed.size() >= 2, qPrintable(run.out));
    QVERIFY2(printed.takeFirst().startsWith(u"Connexion : 127.0.0.1:"_s), qPrintable(run.out));
    QCOMPARE(printed.takeLast(), u"Lignes de l'historique : %1"_s.arg(lines.size()));
    // Equal sizes are required before the loop, which indexes both lists with the same i.
    QCOMPARE(printed.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // "dd/MM/yyyy HH:mm:ss ; " and the rest
        QVERIFY2(QDateTime::fromString(printed.at(i).left(19), u"dd/MM/yyyy HH:mm:ss"_s).isValid(),
                 qPrintable(printed.at(i)));
        // The date and time take 19 characters and the separator " ; " three more, so the
        // comparable text starts at position 22.
        QCOMPARE(printed.at(i).mid(22), lines.at(i));
    }
}

// The message column is a fragment to be found in the error output. Where it is only an option
// name, the test requires that option to be named and leaves the wording free.
void TestPunchHistory::batchRefusesMalformedCommandLines_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::newRow("--from alone") << QStringList{u"--from"_s, u"2025-06-01"_s}
                                  << u"--from et --to vont ensemble"_s;
    QTest::newRow("reversed period") << QStringList{u"--from"_s, u"2025-06-30"_s, u"--to"_s, u"2025-06-01"_s}
                                     << u"--from"_s;
    // June has 30 days, so the 31st has the right shape but is not a date.
    QTest::newRow("not a date") << QStringList{u"--from"_s, u"2025-06-31"_s, u"--to"_s, u"2025-07-01"_s}
                                << u"--from"_s;
    QTest::newRow("empty number") << QStringList{u"--matricule"_s, u" "_s}
                                  << u"--matricule demande un numéro"_s;
    QTest::newRow("unknown option") << QStringList{u"--mois"_s, u"2025-06"_s} << u"--mois"_s;
}

// Exit code 2 marks a refused command line, as against 0 for a successful run, and the explanation
// goes to the error output.
void TestPunchHistory::batchRefusesMalformedCommandLines()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    const BatchRun run = runKovaBatch(
        QStringList{u"audit"_s, u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file()} + options);
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out)); // refused before connecting
}

// Gathers the table's statements and those of PunchHistory, keeping only the SQL Server variant of
// the latter.
void TestPunchHistory::sqlServerTextsPassTheSyntaxCheck()
{
    QList<std::pair<QString, QString>> texts = PunchHistoryTable::sqlServerTexts();
    for (const NamedSql& sql : PunchHistory::sqlTexts())
        texts.append({sql.name, sql.sqlServer});
    // The exact count keeps a list that lost entries from passing unnoticed; adding or removing a
    // statement means updating it.
    QCOMPARE(texts.size(), 9);
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

// This main runs without a GUI application. The class with Q_OBJECT is declared in a .cpp file, so
// the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestPunchHistory)
#include "tst_punch_history.moc"
