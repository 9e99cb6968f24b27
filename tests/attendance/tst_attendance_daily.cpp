#include "tests/support/AttendanceFixture.h"

#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QDate Monday(2025, 6, 2);

// Schedules of the cases besides the built-in "JOUR", "Matin" and "Soire".
QList<Schedule> extraSchedules()
{
    Schedule exact{u"EXACT"_s, QTime(8, 0), QTime(9, 0)};
    exact.minDebut = exact.maxDebut = exact.minFin = exact.maxFin = QTime(0, 0);
    Schedule night{u"NUIT"_s, QTime(22, 0), QTime(8, 0)};
    night.minDebut = QTime(1, 0);
    night.prixH = 300;
    night.prixHC = 350;
    Schedule early{u"TOT"_s, QTime(8, 0), QTime(9, 0)};
    early.minDebut = QTime(1, 0);
    early.breakStart = QTime(12, 0);
    early.breakLength = QTime(1, 0);
    early.prixHB = 100;
    Schedule noBreak{u"SANS_PAUSE"_s, QTime(8, 0), QTime(9, 0)};
    noBreak.prixHB = 50;
    return {exact, night, early, noBreak};
}

} // namespace

// The daily computation through the program's own statements, on the real server.
class TestAttendanceDaily : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dayFollowsTheRules_data();
    void dayFollowsTheRules();
    void assignmentDecidesTheRows_data();
    void assignmentDecidesTheRows();
    void weekendUsesTheDayNumbers_data();
    void weekendUsesTheDayNumbers();
    void holidayFollowsTheRetainedStart_data();
    void holidayFollowsTheRetainedStart();
    void leaveIsCappedAt61Days_data();
    void leaveIsCappedAt61Days();

private:
    std::unique_ptr<AttendanceFixture> m_fx;
};

void TestAttendanceDaily::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    for (const Schedule& s : extraSchedules())
        QVERIFY(m_fx->addSchedule(s));
    for (const QString& s : {u"EXACT"_s, u"NUIT"_s, u"TOT"_s, u"SANS_PAUSE"_s, u"Matin"_s, u"Soire"_s})
        QVERIFY(m_fx->addType(u"T_"_s + s, {s}));
    QVERIFY(m_fx->exec(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES ('T_JOUR')"_s));
    QVERIFY(m_fx->addLine(u"T_JOUR"_s, u"JOUR"_s, QDate(2000, 1, 1), QDate(3000, 1, 1)));
}

void TestAttendanceDaily::cleanup()
{
    m_fx.reset();
}

void TestAttendanceDaily::dayFollowsTheRules_data()
{
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<QStringList>("punches");
    QTest::addColumn<QString>("debut"); // relative to the day, as the punches
    QTest::addColumn<QString>("fin");
    QTest::addColumn<QString>("retard");
    QTest::addColumn<QString>("breakTime");
    QTest::addColumn<QString>("etat");
    QTest::addColumn<QString>("travail");
    QTest::addColumn<QString>("tH");
    QTest::addColumn<double>("somme");

    // The four days of schedule "JOUR".
    QTest::newRow("JOUR 07:55-17:10 present")
        << u"JOUR"_s << QStringList{u"07:55"_s, u"17:10"_s} << u"08:00"_s << u"17:00"_s << u"00:00:00"_s
        << u"01:00:00"_s << u"P"_s << u"09:00:00"_s << u"08:00:00"_s << 2100.0;
    QTest::newRow("JOUR 08:30-17:00 late")
        << u"JOUR"_s << QStringList{u"08:30"_s, u"17:00"_s} << u"08:30"_s << u"17:00"_s << u"00:30:00"_s
        << u"01:00:00"_s << u"R"_s << u"08:30:00"_s << u"07:30:00"_s << 1600.0;
    QTest::newRow("JOUR 08:05-12:30 left early")
        << u"JOUR"_s << QStringList{u"08:05"_s, u"12:30"_s} << u"08:00"_s << u"12:30"_s << u"04:30:00"_s
        << u"00:30:00"_s << u"R"_s << u"04:30:00"_s << u"04:00:00"_s << 800.0;
    QTest::newRow("JOUR placeholder only is absent")
        << u"JOUR"_s << QStringList{u"N"_s} << u"12:00"_s << u"12:00"_s << u"09:00:00"_s << u"00:00:00"_s
        << u"A"_s << u"00:00:00"_s << u"00:00:00"_s << 0.0;
    // Edge cases.
    QTest::newRow("lone punch is start and end")
        << u"JOUR"_s << QStringList{u"08:05"_s} << u"08:00"_s << u"08:05"_s << u"08:55:00"_s << u"00:00:00"_s
        << u"R"_s << u"00:05:00"_s << u"00:05:00"_s << 5.0 / 60.0 * 200.0;
    QTest::newRow("Matin placeholder only is absent")
        << u"Matin"_s << QStringList{u"N"_s} << u"12:00"_s << u"12:00"_s << u"04:00:00"_s << u"00:00:00"_s
        << u"A"_s << u"00:00:00"_s << u"00:00:00"_s << 0.0;
    QTest::newRow("Soire placeholder only is absent")
        << u"Soire"_s << QStringList{u"N"_s} << u"13:00"_s << u"12:00"_s << u"04:00:00"_s << u"00:00:00"_s
        << u"A"_s << u"00:00:00"_s << u"00:00:00"_s << 0.0;
    QTest::newRow("equally distant punches take the later")
        << u"EXACT"_s << QStringList{u"07:50"_s, u"08:10"_s, u"17:00"_s} << u"08:10"_s << u"17:00"_s
        << u"00:10:00"_s << u"00:00:00"_s << u"R"_s << u"08:50:00"_s << u"08:50:00"_s
        << (8.0 + 50.0 / 60.0) * 200.0;
    QTest::newRow("night schedule ends on the next day")
        << u"NUIT"_s << QStringList{u"21:55"_s, u"+1 06:05"_s} << u"22:00"_s << u"+1 06:00"_s << u"00:00:00"_s
        << u"00:00:00"_s << u"P"_s << u"08:00:00"_s << u"08:00:00"_s << 2800.0;
    QTest::newRow("night schedule full absence is absent")
        << u"NUIT"_s << QStringList{u"N"_s} << u"12:00"_s << u"12:00"_s << u"08:00:00"_s << u"00:00:00"_s
        << u"A"_s << u"00:00:00"_s << u"00:00:00"_s << 0.0;
    QTest::newRow("arrival at the window opening")
        << u"JOUR"_s << QStringList{u"06:00"_s, u"17:00"_s} << u"08:00"_s << u"17:00"_s << u"00:00:00"_s
        << u"01:00:00"_s << u"P"_s << u"09:00:00"_s << u"08:00:00"_s << 2100.0;
    QTest::newRow("arrival at the window closing")
        << u"JOUR"_s << QStringList{u"08:15"_s, u"17:00"_s} << u"08:00"_s << u"17:00"_s << u"00:00:00"_s
        << u"01:00:00"_s << u"P"_s << u"09:00:00"_s << u"08:00:00"_s << 2100.0;
    QTest::newRow("arrival a second after the window")
        << u"JOUR"_s << QStringList{u"08:15:01"_s, u"17:00"_s} << u"08:15:01"_s << u"17:00"_s << u"00:15:01"_s
        << u"01:00:00"_s << u"R"_s << u"08:44:59"_s << u"07:44:59"_s << 27899.0 / 3600.0 * 200.0 + 100.0;
    QTest::newRow("departure at the window closing")
        << u"JOUR"_s << QStringList{u"08:00"_s, u"19:00"_s} << u"08:00"_s << u"17:00"_s << u"00:00:00"_s
        << u"01:00:00"_s << u"P"_s << u"09:00:00"_s << u"08:00:00"_s << 2100.0;
    QTest::newRow("departure a second after the window")
        << u"JOUR"_s << QStringList{u"08:00"_s, u"19:00:01"_s} << u"08:00"_s << u"19:00:01"_s << u"02:00:01"_s
        << u"01:00:00"_s << u"R"_s << u"06:59:59"_s << u"05:59:59"_s << 21599.0 / 3600.0 * 200.0 + 100.0;
    QTest::newRow("arrival before a narrow window is lateness")
        << u"TOT"_s << QStringList{u"06:00"_s, u"17:00"_s} << u"06:00"_s << u"17:00"_s << u"02:00:00"_s
        << u"01:00:00"_s << u"R"_s << u"07:00:00"_s << u"06:00:00"_s << 1300.0;
    QTest::newRow("break wholly outside the worked span")
        << u"JOUR"_s << QStringList{u"13:30"_s, u"17:00"_s} << u"13:30"_s << u"17:00"_s << u"05:30:00"_s
        << u"00:00:00"_s << u"R"_s << u"03:30:00"_s << u"03:30:00"_s << 700.0;
    QTest::newRow("both punches inside the break")
        << u"JOUR"_s << QStringList{u"12:10"_s, u"12:40"_s} << u"12:10"_s << u"12:40"_s << u"08:30:00"_s
        << u"00:30:00"_s << u"R"_s << u"00:30:00"_s << u"00:00:00"_s << 0.0;
    QTest::newRow("break begun before the arrival")
        << u"JOUR"_s << QStringList{u"12:30"_s, u"17:00"_s} << u"12:30"_s << u"17:00"_s << u"04:30:00"_s
        << u"00:30:00"_s << u"R"_s << u"04:30:00"_s << u"04:00:00"_s << 800.0;
    QTest::newRow("no break pays the break amount")
        << u"SANS_PAUSE"_s << QStringList{u"08:00"_s, u"17:00"_s} << u"08:00"_s << u"17:00"_s << u"00:00:00"_s
        << u"00:00:00"_s << u"P"_s << u"09:00:00"_s << u"09:00:00"_s << 9 * 250.0 + 50.0;
    QTest::newRow("no break pays the break amount when absent")
        << u"SANS_PAUSE"_s << QStringList{u"N"_s} << u"12:00"_s << u"12:00"_s << u"09:00:00"_s
        << u"00:00:00"_s << u"A"_s << u"00:00:00"_s << u"00:00:00"_s << 50.0;
}

void TestAttendanceDaily::dayFollowsTheRules()
{
    QFETCH(QString, schedule);
    QFETCH(QStringList, punches);
    QFETCH(QString, debut);
    QFETCH(QString, fin);
    QFETCH(QString, retard);
    QFETCH(QString, breakTime);
    QFETCH(QString, etat);
    QFETCH(QString, travail);
    QFETCH(QString, tH);
    QFETCH(double, somme);

    QVERIFY(m_fx->addStaff(u"E1"_s, u"T_"_s + schedule));
    QVERIFY(m_fx->addPunches(u"E1"_s, Monday, punches));
    QVERIFY(m_fx->compute());

    const auto row = m_fx->dailyRow(u"E1"_s, schedule, Monday);
    QVERIFY(row);
    QCOMPARE(row->mois, u"2025-06"_s);
    QCOMPARE(row->debut, AttendanceFixture::instant(Monday, debut));
    QCOMPARE(row->fin, AttendanceFixture::instant(Monday, fin));
    QCOMPARE(hms(row->retardMs), retard);
    QCOMPARE(hms(row->breakTimeMs), breakTime);
    QCOMPARE(row->etat, etat);
    QCOMPARE(hms(row->travailMs), travail);
    QCOMPARE(hms(row->tHMs), tH);
    QVERIFY2(qAbs(row->somme - somme) < 1e-9, qPrintable(QString::number(row->somme, 'f', 6)));
    QCOMPARE(row->nomPrenom, u"NOM_E1 Prenom"_s);
    QCOMPARE(row->bloque, u"ACTIVE"_s);
}

void TestAttendanceDaily::assignmentDecidesTheRows_data()
{
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<QStringList>("lines"); // "SCHEDULE|first|last or empty"
    QTest::addColumn<bool>("isStaff");
    QTest::addColumn<QList<QDate>>("days");
    QTest::addColumn<QStringList>("expected"); // "yyyy-MM-dd SCHEDULE"

    const QList<QDate> one{Monday};
    QTest::newRow("Matin_Soire gives two rows a day")
        << QVariant(u"Matin_Soire"_s) << QStringList() << true << one
        << QStringList{u"2025-06-02 Matin"_s, u"2025-06-02 Soire"_s};
    QTest::newRow("no type gives no row") << QVariant() << QStringList() << true << one << QStringList();
    QTest::newRow("line without end gives no row")
        << QVariant(u"OUVERT"_s) << QStringList{u"JOUR|2000-01-01|"_s} << true << one << QStringList();
    QTest::newRow("punch of a number that is not staff gives no row")
        << QVariant(u"JOUR"_s) << QStringList() << false << one << QStringList();
    QTest::newRow("periods switch the schedule on their first day")
        << QVariant(u"BASCULE"_s)
        << QStringList{u"JOUR|2024-01-01|2024-06-30"_s, u"Matin|2024-07-01|3000-01-01"_s} << true
        << QList<QDate>{QDate(2024, 6, 30), QDate(2024, 7, 1)}
        << QStringList{u"2024-06-30 JOUR"_s, u"2024-07-01 Matin"_s};
}

void TestAttendanceDaily::assignmentDecidesTheRows()
{
    QFETCH(QVariant, type);
    QFETCH(QStringList, lines);
    QFETCH(bool, isStaff);
    QFETCH(QList<QDate>, days);
    QFETCH(QStringList, expected);

    if (!lines.isEmpty())
        QVERIFY(m_fx->exec(u"INSERT INTO TYPE_TIMING (TYPE_TIMING1) VALUES (?)"_s, {type}));
    for (const QString& line : lines) {
        const QStringList parts = line.split(u'|');
        QVERIFY(m_fx->addLine(type.toString(), parts[0], QDate::fromString(parts[1], Qt::ISODate),
                              parts[2].isEmpty() ? QVariant()
                                                 : QVariant(QDate::fromString(parts[2], Qt::ISODate))));
    }
    if (isStaff)
        QVERIFY(m_fx->addStaff(u"E1"_s, type));
    for (const QDate& day : days)
        QVERIFY(m_fx->addPunches(u"E1"_s, day, {u"08:00"_s, u"12:00"_s, u"13:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->compute());

    QStringList got;
    for (const DailyRow& row : m_fx->dailyRows())
        got << row.jour.toString(Qt::ISODate) + u' ' + row.nomTiming;
    QCOMPARE(got, expected);
    if (expected.isEmpty())
        QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM RESULT"_s).toInt(), 0);
}

void TestAttendanceDaily::weekendUsesTheDayNumbers_data()
{
    QTest::addColumn<QString>("weekday1");
    QTest::addColumn<QList<QDate>>("weekend");
    // Monday 2025-06-02 to Sunday 2025-06-08; Firebird numbers Monday 1 ... Sunday 7.
    QTest::newRow("5,6 is Friday and Saturday")
        << u"5,6"_s << QList<QDate>{QDate(2025, 6, 6), QDate(2025, 6, 7)};
    QTest::newRow("7 is Sunday") << u"7"_s << QList<QDate>{QDate(2025, 6, 8)};
    QTest::newRow("7,5 is Sunday and Friday")
        << u"7,5"_s << QList<QDate>{QDate(2025, 6, 6), QDate(2025, 6, 8)};
    QTest::newRow("empty has no weekend") << QString() << QList<QDate>{};
    QTest::newRow("whole elements only") << u"15,67"_s << QList<QDate>{};
}

void TestAttendanceDaily::weekendUsesTheDayNumbers()
{
    QFETCH(QString, weekday1);
    QFETCH(QList<QDate>, weekend);
    QVERIFY(m_fx->exec(u"UPDATE TIMING SET WEEKDAY1 = ? WHERE NOM_TIMING = 'JOUR'"_s, {weekday1}));
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    for (QDate d = Monday; d <= Monday.addDays(6); d = d.addDays(1))
        QVERIFY(m_fx->addPunches(u"E1"_s, d, {u"08:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->compute());

    QList<QDate> got;
    const QList<DailyRow> rows = m_fx->dailyRows();
    QCOMPARE(rows.size(), 7);
    for (const DailyRow& row : rows)
        if (row.weekend == u"W")
            got << row.jour;
    QCOMPARE(got, weekend);
}

void TestAttendanceDaily::holidayFollowsTheRetainedStart_data()
{
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QStringList>("punches"); // on the holiday
    QTest::addColumn<QString>("f");
    QTest::addColumn<QString>("fetes");
    QTest::newRow("holiday on the date of the start")
        << QVariant(u"Fête du travail"_s) << QStringList{u"08:00"_s, u"17:00"_s} << u"F"_s
        << u"Fête du travail"_s;
    // The start is taken from the evening before, so the row belongs to that date.
    QTest::newRow("holiday on the day but start the day before")
        << QVariant(u"Fête"_s) << QStringList{u"-1 23:00"_s, u"23:30"_s} << QString() << QString();
    QTest::newRow("holiday without a name is not flagged")
        << QVariant() << QStringList{u"08:00"_s, u"17:00"_s} << QString() << QString();
}

void TestAttendanceDaily::holidayFollowsTheRetainedStart()
{
    QFETCH(QVariant, name);
    QFETCH(QStringList, punches);
    QFETCH(QString, f);
    QFETCH(QString, fetes);
    const QDate holiday(2025, 6, 5);
    QVERIFY(m_fx->addHoliday(holiday, name));
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addPunches(u"E1"_s, holiday, punches));
    QVERIFY(m_fx->compute());
    const auto row = m_fx->dailyRow(u"E1"_s, u"JOUR"_s, holiday);
    QVERIFY(row);
    QCOMPARE(row->f, f);
    QCOMPARE(row->fetes, fetes);
}

void TestAttendanceDaily::leaveIsCappedAt61Days_data()
{
    QTest::addColumn<QVariant>("fin");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("conge");
    const QVariant april(QDate(2025, 4, 30));
    QTest::newRow("first day") << april << QDate(2025, 1, 1) << u"C"_s;
    QTest::newRow("61st day") << april << QDate(2025, 3, 2) << u"C"_s;
    QTest::newRow("62nd day") << april << QDate(2025, 3, 3) << QString();
    QTest::newRow("day before") << april << QDate(2024, 12, 31) << QString();
    QTest::newRow("short period ends on its last day")
        << QVariant(QDate(2025, 1, 10)) << QDate(2025, 1, 11) << QString();
    QTest::newRow("leave without end is no leave") << QVariant() << QDate(2025, 1, 1) << QString();
}

void TestAttendanceDaily::leaveIsCappedAt61Days()
{
    QFETCH(QVariant, fin);
    QFETCH(QDate, day);
    QFETCH(QString, conge);
    QVERIFY(m_fx->addStaff(u"E1"_s, u"JOUR"_s));
    QVERIFY(m_fx->addLeave(u"E1"_s, QDate(2025, 1, 1), fin));
    QVERIFY(m_fx->addPunches(u"E1"_s, day, {u"08:00"_s, u"17:00"_s}));
    QVERIFY(m_fx->compute());
    const auto row = m_fx->dailyRow(u"E1"_s, u"JOUR"_s, day);
    QVERIFY(row);
    QCOMPARE(row->conge, conge);
}

QTEST_GUILESS_MAIN(TestAttendanceDaily)
#include "tst_attendance_daily.moc"
