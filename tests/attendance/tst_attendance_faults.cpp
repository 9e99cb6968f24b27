#include "tests/support/AttendanceFixture.h"

#include <QSqlQuery>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// Bad input and database failures: no crash, no wrong row, and tables that the next
// run can work on.
class TestAttendanceFaults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void incompleteScheduleGivesNoWrongRow_data();
    void incompleteScheduleGivesNoWrongRow();
    void deletedScheduleLeavesNoRow();
    void unknownEmployeeGivesNoRow();
    void databaseErrorLeavesTheTablesAsTheyWere_data();
    void databaseErrorLeavesTheTablesAsTheyWere();
    void refusesASecondRunMeanwhile();

private:
    QStringList snapshot();
    std::unique_ptr<AttendanceFixture> m_fx;
};

void TestAttendanceFaults::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
}

void TestAttendanceFaults::cleanup()
{
    m_fx.reset();
}

// Every derived row and every punch, as text.
QStringList TestAttendanceFaults::snapshot()
{
    QStringList rows;
    for (const char* sql : {"SELECT MATRICULE, NOM_TIMING, JOUR, DEBUT, FIN, RETARD, BREAK_TIME FROM "
                            "POINTAGE_P ORDER BY 1, 2, 3",
                            "SELECT MATRICULE, MOIS, NOM_TIMING, P, R, A, T_M, T_H, PAYE, RETARD, J_02, J_03 "
                            "FROM RESULT ORDER BY 1, 2, 3",
                            "SELECT MATRICULE, TEMPS, POINTAGE1 FROM POINTAGE ORDER BY 1, 2"}) {
        QSqlQuery q(m_fx->db());
        if (!q.exec(QString::fromLatin1(sql)))
            return {u"error"_s};
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(u'|');
        }
        rows << u"--"_s;
    }
    return rows;
}

void TestAttendanceFaults::incompleteScheduleGivesNoWrongRow_data()
{
    QTest::addColumn<QString>("missing"); // columns set to NULL
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("retard");
    QTest::addColumn<QString>("breakTime");
    QTest::addColumn<double>("somme");
    QTest::newRow("no start") << u"DEBUT, DEBUT_C"_s << 0 << QString() << QString() << 0.0;
    QTest::newRow("no end") << u"FIN, FIN_C"_s << 0 << QString() << QString() << 0.0;
    QTest::newRow("no length") << u"DUREE"_s << 0 << QString() << QString() << 0.0;
    // Empty windows are windows of no width: 08:05 stays 08:05, 17:00 is the end itself.
    QTest::newRow("no windows") << u"MIN_DEBUT, MAX_DEBUT, MIN_FIN, MAX_FIN"_s << 1 << u"00:05:00"_s
                                << u"01:00:00"_s << (8.0 + 55.0 / 60.0 - 1.0) * 200.0 + 100.0;
    QTest::newRow("no break") << u"DEBUT_BREAK_TIME, DUREE_BREAK_TIME, DEBUT_BREAK_TIME_C, FIN_BREAK_TIME_C"_s
                              << 1 << u"00:00:00"_s << u"00:00:00"_s << 9.0 * 250.0 + 100.0;
    QTest::newRow("no rates") << u"PRIX_H, PRIX_H_C, PRIX_H_B"_s << 1 << u"00:00:00"_s << u"01:00:00"_s
                              << 0.0;
}

void TestAttendanceFaults::incompleteScheduleGivesNoWrongRow()
{
    QFETCH(QString, missing);
    QFETCH(int, rows);
    QFETCH(QString, retard);
    QFETCH(QString, breakTime);
    QFETCH(double, somme);
    Schedule vide{u"VIDE"_s, QTime(8, 0), QTime(9, 0)};
    vide.breakStart = QTime(12, 0);
    vide.breakLength = QTime(1, 0);
    vide.prixHB = 100;
    QVERIFY(m_fx->addSchedule(vide));
    QStringList sets;
    for (const QString& column : missing.split(u", "_s))
        sets << column + u" = NULL"_s;
    QVERIFY(m_fx->exec(u"UPDATE TIMING SET %1 WHERE NOM_TIMING = 'VIDE'"_s.arg(sets.join(u", "_s))));
    QVERIFY(m_fx->addType(u"T_VIDE"_s, {u"VIDE"_s}));
    QVERIFY(m_fx->addStaff(u"E1"_s, u"T_VIDE"_s));
    QVERIFY(m_fx->addStaff(u"E2"_s, u"JOUR"_s));
    const QDate day(2025, 6, 2);
    QVERIFY(m_fx->addPunches(u"E1"_s, day, {u"08:05"_s, u"17:00"_s}));
    QVERIFY(m_fx->addPunches(u"E2"_s, day, {u"08:05"_s, u"17:00"_s}));
    ComputeCounts counts;
    QVERIFY(m_fx->compute(&counts));
    QCOMPARE(counts.dailyRows, rows + 1);
    QVERIFY(m_fx->dailyRow(u"E2"_s, u"JOUR"_s, day));
    const auto row = m_fx->dailyRow(u"E1"_s, u"VIDE"_s, day);
    QCOMPARE(bool(row), rows == 1);
    if (!row)
        return;
    QCOMPARE(hms(row->retardMs), retard);
    QCOMPARE(hms(row->breakTimeMs), breakTime);
    QVERIFY2(qAbs(row->somme - somme) < 1e-9, qPrintable(QString::number(row->somme, 'f', 6)));
}

void TestAttendanceFaults::deletedScheduleLeavesNoRow()
{
    Schedule extra{u"EXTRA"_s, QTime(18, 0), QTime(2, 0)};
    QVERIFY(m_fx->addSchedule(extra));
    QVERIFY(m_fx->addType(u"DEUX"_s, {u"JOUR"_s, u"EXTRA"_s}));
    QVERIFY(m_fx->addStaff(u"E1"_s, u"DEUX"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s, u"18:00"_s, u"20:00"_s}));
    ComputeCounts counts;
    QVERIFY(m_fx->compute(&counts));
    QCOMPARE(counts.dailyRows, 2);
    QCOMPARE(counts.monthlyRows, 2);

    // Deleting the schedule takes its assignment lines; its daily rows stay until the
    // next run but no view and no monthly row shows them any more.
    QVERIFY(m_fx->exec(u"DELETE FROM TIMING WHERE NOM_TIMING = 'EXTRA'"_s));
    AttendanceComputation computation(m_fx->adb());
    int monthly = -1;
    DbError error;
    QVERIFY2(computation.rebuildMonthly(&monthly, &error), qPrintable(error.detail()));
    QCOMPARE(monthly, 1);
    QCOMPARE(m_fx->dailyRows().size(), 1);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_P WHERE NOM_TIMING = 'EXTRA'"_s).toInt(), 1);

    // A list of schedules read before the deletion still names it: it gives no row.
    QVERIFY2(computation.compute(&counts, &error, {}, QStringList{u"JOUR"_s, u"EXTRA"_s}),
             qPrintable(error.detail()));
    QCOMPARE(counts.dailyRows, 1);
    QCOMPARE(counts.monthlyRows, 1);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_P WHERE NOM_TIMING = 'EXTRA'"_s).toInt(), 0);
}

void TestAttendanceFaults::unknownEmployeeGivesNoRow()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->addPunches(u"X9"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s}));
    AttendanceComputation computation(m_fx->adb());
    ComputeCounts counts;
    DbError error;
    QVERIFY2(computation.run(true, &counts, &error), qPrintable(error.detail()));
    QCOMPARE(counts.placeholders, 29);
    QCOMPARE(counts.dailyRows, 30);
    QCOMPARE(counts.monthlyRows, 1);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_P WHERE MATRICULE = 'X9'"_s).toInt(), 0);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE MATRICULE = 'X9'"_s).toInt(), 2);
}

void TestAttendanceFaults::databaseErrorLeavesTheTablesAsTheyWere_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("fill");
    QTest::newRow("a daily row refused") << u"POINTAGE_P"_s << u"NEW.NOM_TIMING = 'Soire'"_s << false;
    QTest::newRow("a monthly row refused") << u"RESULT"_s << u"NEW.MATRICULE = 'E2'"_s << false;
    QTest::newRow("a placeholder refused")
        << u"POINTAGE"_s << u"NEW.POINTAGE1 = 'N' AND NEW.MATRICULE = 'E2'"_s << true;
}

void TestAttendanceFaults::databaseErrorLeavesTheTablesAsTheyWere()
{
    QFETCH(QString, table);
    QFETCH(QString, condition);
    QFETCH(bool, fill);
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addStaff(u"E2"_s, u"Matin_Soire"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->addPunches(u"E2"_s, QDate(2025, 6, 2), {u"08:00"_s, u"12:00"_s, u"13:00"_s, u"17:00"_s}));
    AttendanceComputation computation(m_fx->adb());
    ComputeCounts counts;
    DbError error;
    QVERIFY2(computation.run(fill, &counts, &error), qPrintable(error.detail()));
    QVERIFY(counts.dailyRows > 0);

    // New punches, then a table that refuses one row of the next run.
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 3), {u"08:30"_s, u"17:00"_s}));
    QVERIFY(m_fx->addPunches(u"E2"_s, QDate(2025, 6, 3), {u"08:30"_s, u"12:01"_s, u"13:00"_s, u"17:00"_s}));
    const QStringList before = snapshot();
    QVERIFY(m_fx->exec(u"CREATE EXCEPTION KOVA_REFUS 'refus de test'"_s));
    QVERIFY(m_fx->exec(
        u"CREATE TRIGGER KOVA_REFUS_T FOR %1 BEFORE INSERT AS BEGIN IF (%2) THEN EXCEPTION KOVA_REFUS; "
        "END"_s.arg(table, condition)));
    error = {};
    QVERIFY(!computation.run(fill, &counts, &error));
    QVERIFY2(error.text.contains(u"refus de test"_s), qPrintable(error.text));
    QVERIFY(!error.function.isEmpty());
    QCOMPARE(snapshot(), before);
    QVERIFY(!computation.isRunning());

    // The next run, once the table accepts the rows, works on what is there.
    QVERIFY(m_fx->exec(u"DROP TRIGGER KOVA_REFUS_T"_s));
    QVERIFY2(computation.run(fill, &counts, &error), qPrintable(error.detail()));
    QVERIFY(snapshot() != before);
    QVERIFY(m_fx->dailyRow(u"E2"_s, u"Soire"_s, QDate(2025, 6, 3)));
    QCOMPARE(m_fx->monthlyRows().size(), 3);
}

void TestAttendanceFaults::refusesASecondRunMeanwhile()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"Matin_Soire"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"12:00"_s}));
    AttendanceComputation computation(m_fx->adb());
    int attempts = 0;
    QStringList refusals;
    const Progress progress = [&](int, int) {
        // What a repaint between records could start: every long action is refused.
        ++attempts;
        DbError inner;
        if (computation.compute(nullptr, &inner))
            refusals << u"ran"_s;
        if (computation.refillPlaceholders(nullptr, &inner))
            refusals << u"ran"_s;
        refusals << inner.text;
    };
    ComputeCounts counts;
    DbError error;
    QVERIFY2(computation.compute(&counts, &error, progress), qPrintable(error.detail()));
    QVERIFY(attempts > 0);
    QVERIFY(!refusals.contains(u"ran"_s));
    QCOMPARE(refusals.first(), u"Un calcul est déjà en cours."_s);
    QCOMPARE(counts.dailyRows, 2);
    QVERIFY(!computation.isRunning());
    QVERIFY(computation.compute(&counts, &error));
}

QTEST_GUILESS_MAIN(TestAttendanceFaults)
#include "tst_attendance_faults.moc"
