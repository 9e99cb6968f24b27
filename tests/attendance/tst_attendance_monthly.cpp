#include "attendance/PunchStore.h"
#include "tests/support/AttendanceFixture.h"

#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// A column of a monthly row, by its name in RESULT or among the calculated ones.
QVariant column(const MonthlyResultRow& m, const QString& name)
{
    const MonthlyRow& r = m.result;
    auto day = [&name] { return name.right(2).toInt() - 1; };
    auto optional = [](const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); };
    if (name.startsWith(u"J_"))
        return r.dayCodes[day()];
    if (name.startsWith(u"R_"))
        return r.stateCodes[day()];
    if (name.startsWith(u"PRIX_H_J_"))
        return optional(r.dayRates[day()]);
    const QHash<QString, QVariant> values{{u"P"_s, r.P},
                                          {u"R"_s, r.R},
                                          {u"A"_s, r.A},
                                          {u"T_M"_s, r.T_M},
                                          {u"W"_s, r.W},
                                          {u"C"_s, r.C},
                                          {u"F"_s, r.F},
                                          {u"T_H"_s, optional(r.T_H)},
                                          {u"PAYE"_s, optional(r.PAYE)},
                                          {u"RETARD"_s, optional(r.RETARD)},
                                          {u"PAYE_ARENDI"_s, m.display.PAYE_ARENDI},
                                          {u"TIME_TR"_s, m.display.TIME_TR},
                                          {u"TIME_RD"_s, m.display.TIME_RD}};
    return values.value(name);
}

bool sameValue(const QVariant& got, const QVariant& expected)
{
    if (expected.typeId() == QMetaType::Double)
        return !got.isNull() && qAbs(got.toDouble() - expected.toDouble()) < 1e-9;
    if (expected.isNull())
        return got.isNull() || (got.typeId() == QMetaType::QString && got.toString().isEmpty());
    return got.toString() == expected.toString();
}

} // namespace

// The monthly result through the program's own rebuild, on the real server.
class TestAttendanceMonthly : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void monthOfThreeDays_data();
    void monthOfThreeDays();
    void dayCodePrecedence_data();
    void dayCodePrecedence();
    void monthOfPlaceholdersIsAllAbsent();
    void twoSchedulesGiveTwoRows();
    void statusOfOneStaffMemberAndMonth();
    void readShowsOnlyStaffMembers();
    void roundsPay_data();
    void roundsPay();
    void writesHours_data();
    void writesHours();
    void lateHoursAreExact();

private:
    std::unique_ptr<AttendanceFixture> m_fx;
};

void TestAttendanceMonthly::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
}

void TestAttendanceMonthly::cleanup()
{
    m_fx.reset();
}

void TestAttendanceMonthly::monthOfThreeDays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    const auto row = [](const char* tag, const QVariant& v) {
        QTest::newRow(tag) << QString::fromLatin1(tag) << v;
    };
    row("J_01", QVariant());
    row("J_02", u"T 08:00:00"_s);
    row("R_02", u"P"_s);
    row("J_03", u"T 07:30:00"_s);
    row("R_03", u"R 00:30:00"_s);
    row("J_04", u"T 04:00:00"_s);
    row("R_04", u"R 04:30:00"_s);
    row("J_05", QVariant());
    row("PRIX_H_J_02", 250.0);
    row("PRIX_H_J_03", 200.0);
    row("PRIX_H_J_04", 200.0);
    row("PRIX_H_J_05", QVariant());
    row("P", 1);
    row("R", 2);
    row("A", 0);
    row("T_M", 3);
    row("W", 0);
    row("C", 0);
    row("F", 0);
    row("T_H", 19.5);
    row("TIME_TR", u"19:30:00"_s);
    row("RETARD", 5.0);
    row("TIME_RD", u".R 05:00:00."_s);
    row("PAYE", 4500.0);
    row("PAYE_ARENDI", 4500.0);
}

void TestAttendanceMonthly::monthOfThreeDays()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"07:55"_s, u"17:10"_s}));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 3), {u"08:30"_s, u"17:00"_s}));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 4), {u"08:05"_s, u"12:30"_s}));
    ComputeCounts counts;
    QVERIFY(m_fx->compute(&counts));
    QCOMPARE(counts.dailyRows, 3);
    QCOMPARE(counts.monthlyRows, 1);

    const QList<MonthlyResultRow> rows = m_fx->monthlyRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].result.mois, u"2025-06"_s);
    QCOMPARE(rows[0].result.nomTiming, u"JOUR"_s);
    const QVariant got = column(rows[0], name);
    QVERIFY2(sameValue(got, expected), qPrintable(name + u": "_s + got.toString()));
    // The stored row reads back as built: nothing the rebuild leaves empty is filled.
    QVERIFY(!rows[0].result.PRIX_H);
    QVERIFY(!rows[0].result.JOURS_FERIES_INCLU);
}

void TestAttendanceMonthly::dayCodePrecedence_data()
{
    QTest::addColumn<int>("joursFeriesInclu");
    QTest::addColumn<bool>("leave");
    QTest::addColumn<bool>("holiday");
    QTest::addColumn<QString>("dayCode");
    QTest::addColumn<QString>("stateCode");
    QTest::addColumn<QString>("counted"); // the one counter that moves
    // Friday 2025-06-06; the schedule's weekend is "5,6" (Friday and Saturday on Firebird).
    QTest::newRow("leave wins over holiday and weekend") << 1 << true << true << u"C"_s << u"C"_s << u"C"_s;
    QTest::newRow("holiday off on a weekend day") << 1 << false << true << u"F"_s << u"F"_s << u"F"_s;
    QTest::newRow("holiday not off falls to the weekend") << 0 << false << true << u"W"_s << u"W"_s << u"W"_s;
    QTest::newRow("worked weekend day stays a weekend") << 1 << false << false << u"W"_s << u"W"_s << u"W"_s;
}

void TestAttendanceMonthly::dayCodePrecedence()
{
    QFETCH(int, joursFeriesInclu);
    QFETCH(bool, leave);
    QFETCH(bool, holiday);
    QFETCH(QString, dayCode);
    QFETCH(QString, stateCode);
    QFETCH(QString, counted);
    const QDate friday(2025, 6, 6);
    QVERIFY(
        m_fx->exec(u"UPDATE TIMING SET WEEKDAY1 = '5,6', JOURS_FERIES_INCLU = ? WHERE NOM_TIMING = 'JOUR'"_s,
                   {joursFeriesInclu}));
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, friday, {u"08:00"_s, u"17:00"_s}));
    if (leave)
        QVERIFY(m_fx->addLeave(u"E1"_s, friday, friday));
    if (holiday)
        QVERIFY(m_fx->addHoliday(friday, u"Fête"_s));
    QVERIFY(m_fx->compute());

    const QList<MonthlyResultRow> rows = m_fx->monthlyRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(column(rows[0], u"J_06"_s).toString(), dayCode);
    QCOMPARE(column(rows[0], u"R_06"_s).toString(), stateCode);
    for (const QString& counter : {u"P"_s, u"R"_s, u"A"_s, u"T_M"_s, u"W"_s, u"C"_s, u"F"_s})
        QCOMPARE(column(rows[0], counter).toInt(), counter == counted ? 1 : 0);
    // A day off that was worked still adds its hours and pay.
    QCOMPARE(column(rows[0], u"T_H"_s).toDouble(), 8.0);
    QCOMPARE(column(rows[0], u"PAYE"_s).toDouble(), 2100.0);
}

void TestAttendanceMonthly::monthOfPlaceholdersIsAllAbsent()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addStaff(u"E2"_s, u"JOUR"_s));
    // E2's one punch makes June a month of punches; E1 has none in it.
    QVERIFY(m_fx->addPunches(u"E2"_s, QDate(2025, 6, 15), {u"08:00"_s, u"17:00"_s}));
    AttendanceComputation computation(m_fx->adb());
    ComputeCounts counts;
    DbError error;
    QVERIFY2(computation.run(true, &counts, &error), qPrintable(error.detail()));
    QCOMPARE(counts.placeholders, 30 + 29);
    QCOMPARE(counts.dailyRows, 60);
    QCOMPARE(counts.monthlyRows, 2);

    const QList<MonthlyResultRow> rows = m_fx->monthlyRows();
    QCOMPARE(rows.size(), 2);
    const MonthlyResultRow& e1 = rows[0];
    QCOMPARE(e1.result.matricule, u"E1"_s);
    for (int day = 1; day <= 30; ++day) {
        const QString n = u"%1"_s.arg(day, 2, 10, QLatin1Char('0'));
        QCOMPARE(column(e1, u"J_"_s + n).toString(), u"A"_s);
        QCOMPARE(column(e1, u"R_"_s + n).toString(), u"A"_s);
    }
    QVERIFY(column(e1, u"J_31"_s).toString().isEmpty());
    QCOMPARE(e1.result.A, 30);
    QCOMPARE(e1.result.T_M, 30);
    QCOMPARE(e1.result.T_H.value_or(-1), 0.0);
    QVERIFY(!e1.result.RETARD);
    QCOMPARE(e1.display.TIME_TR, u"00:00:00"_s);
    QCOMPARE(e1.display.TIME_RD, QString());
    QCOMPARE(e1.display.PAYE_ARENDI, 0.0);
    QCOMPARE(rows[1].result.P, 1);
    QCOMPARE(rows[1].result.A, 29);
}

void TestAttendanceMonthly::twoSchedulesGiveTwoRows()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"Matin_Soire"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"12:00"_s, u"13:00"_s, u"17:20"_s}));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 7, 1), {u"08:00"_s, u"12:00"_s}));
    QVERIFY(m_fx->compute());
    QStringList keys;
    for (const MonthlyResultRow& row : m_fx->monthlyRows())
        keys << row.result.mois + u' ' + row.result.nomTiming + u' ' + row.result.dayCodes[0] + u'/' +
                    row.result.dayCodes[1];
    QCOMPARE(keys, (QStringList{u"2025-06 Matin /T 04:00:00"_s, u"2025-06 Soire /T 04:00:00"_s,
                                u"2025-07 Matin T 04:00:00/"_s, u"2025-07 Soire A/"_s}));
}

void TestAttendanceMonthly::statusOfOneStaffMemberAndMonth()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"Matin_Soire"_s));
    QVERIFY(m_fx->addStaff(u"E2"_s, u"JOUR"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"12:00"_s}));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 7, 1), {u"08:00"_s, u"12:00"_s}));
    QVERIFY(m_fx->addPunches(u"E2"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->compute());
    DbError error;
    const SqlFilter filter = SqlFilter().add(u"MATRICULE"_s, {u"E1"_s}).add(u"MOIS"_s, {u"2025-06"_s});
    const auto rows = DailyView(m_fx->adb()).read(&error, filter);
    QVERIFY2(rows, qPrintable(error.detail()));
    QStringList got;
    for (const DailyRow& row : *rows)
        got << row.nomPrenom + u' ' + row.nomTiming + u' ' + row.jour.toString(Qt::ISODate) + u' ' + row.etat;
    QCOMPARE(got,
             (QStringList{u"NOM_E1 Prenom Matin 2025-06-02 P"_s, u"NOM_E1 Prenom Soire 2025-06-02 A"_s}));
}

void TestAttendanceMonthly::readShowsOnlyStaffMembers()
{
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s, 1));
    QVERIFY(m_fx->addStaff(u"E2"_s, u"JOUR"_s, 0));
    QVERIFY(m_fx->addPunches(u"E1"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->addPunches(u"E2"_s, QDate(2025, 6, 2), {u"08:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->compute());
    QVERIFY(m_fx->exec(u"DELETE FROM EFFECTIF WHERE MATRICULE = 'E2'"_s));

    const QList<MonthlyResultRow> rows = m_fx->monthlyRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].nomPrenom, u"NOM_E1 Prenom"_s);
    QCOMPARE(rows[0].bloque, u"BLOQUE"_s);
    QCOMPARE(rows[0].etablissement, u"Siège"_s);
    QCOMPARE(rows[0].nPointeus, u"1"_s);
    QCOMPARE(rows[0].weekday1, QString());
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM RESULT"_s).toInt(), 2);

    // A filter on a joined column, its value bound.
    DbError error;
    const auto blocked = MonthlyResult(m_fx->adb()).read(&error, SqlFilter().add(u"BLOQUE"_s, {u"ACTIVE"_s}));
    QVERIFY2(blocked, qPrintable(error.detail()));
    QVERIFY(blocked->isEmpty());
    const auto named =
        MonthlyResult(m_fx->adb()).read(&error, SqlFilter().add(u"NOM_PRENOM"_s, {u"NOM_E1 Prenom"_s}));
    QVERIFY2(named, qPrintable(error.detail()));
    QCOMPARE(named->size(), 1);
}

void TestAttendanceMonthly::roundsPay_data()
{
    QTest::addColumn<double>("paye");
    QTest::addColumn<double>("rounded");
    QTest::newRow("4549.99 rounds down") << 4549.99 << 4500.0;
    QTest::newRow("4550 rounds up") << 4550.0 << 4600.0;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("exact hundreds") << 4500.0 << 4500.0;
    QTest::newRow("sum just under 50 by binary noise") << 0.1 + 0.2 + 4549.7 << 4600.0;
}

void TestAttendanceMonthly::roundsPay()
{
    QFETCH(double, paye);
    QFETCH(double, rounded);
    QCOMPARE(payeArrondi(paye), rounded);
}

void TestAttendanceMonthly::writesHours_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << u"00:00:00"_s;
    QTest::newRow("more than two digits of hours") << 123.5 << u"123:30:00"_s;
    QTest::newRow("one second") << 1.0 / 3600.0 << u"00:00:01"_s;
    QTest::newRow("twenty minutes") << 20.0 / 60.0 << u"00:20:00"_s;
}

void TestAttendanceMonthly::writesHours()
{
    QFETCH(double, hours);
    QFETCH(QString, text);
    QCOMPARE(hoursText(hours), text);
}

void TestAttendanceMonthly::lateHoursAreExact()
{
    // Two late days of 00:20:00 and 04:30:00 fold into 4.8333... hours, shown exactly.
    MonthlyBuilder builder;
    DailyRow day;
    day.matricule = u"E1"_s;
    day.nomTiming = u"JOUR"_s;
    day.mois = u"2025-06"_s;
    day.etat = u"R"_s;
    day.jour = QDate(2025, 6, 2);
    day.retardMs = 20 * 60'000;
    builder.add(day);
    day.jour = QDate(2025, 6, 3);
    day.retardMs = 270 * 60'000;
    builder.add(day);
    QCOMPARE(builder.rows().size(), 1);
    const MonthlyRow& row = builder.rows().first();
    QVERIFY(row.RETARD);
    QVERIFY(qAbs(*row.RETARD - 4.8333333333) < 1e-9);
    QCOMPARE(row.stateCodes[1], u"R 00:20:00"_s);
    QCOMPARE(row.dayCodes[2], u"T 00:00:00"_s);
    QCOMPARE(lateHoursText(row.RETARD), u".R 04:50:00."_s);
    QCOMPARE(row.R, 2);
}

QTEST_GUILESS_MAIN(TestAttendanceMonthly)
#include "tst_attendance_monthly.moc"
