// The year's public holidays proposed per country, from the Islamic calendar for the
// feasts that move, and kova-batch holidays.
#include "schedules/HolidayProposal.h"
#include "schedules/IslamicCalendar.h"
#include "schedules/RamadanPeriod.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TsqlCheck.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace kova;
using namespace kova::holidays;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const holidays::ProposedHoliday* find(const QList<ProposedHoliday>& proposal, const QString& name)
{
    for (const ProposedHoliday& h : proposal)
        if (h.name == name)
            return &h;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(kova::holidays::TypeLine)

class TestHolidays : public QObject
{
    Q_OBJECT
private slots:
    void algeria2027_data();
    void algeria2027();
    void everyCountryHasItsFixedDays_data();
    void everyCountryHasItsFixedDays();
    void ramadan2027IsWithinADay();
    void ramadanPlanCutsTheLinesItCovers_data();
    void ramadanPlanCutsTheLinesItCovers();
    void batchPrintsTheProposal();
    void batchRefusesWhatItCannotUse_data();
    void batchRefusesWhatItCannotUse();
    void batchApplyAddsAndKeepsWhatIsThere();
    void twoHolidaysOfOneDayShareItsRow();
    void sqlServerTextsParse();
};

void TestHolidays::algeria2027_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("published");
    QTest::addColumn<bool>("estimated");
    // The civil days of the law on legal holidays (loi n° 63-278 as amended; Yennayer
    // since 2018).
    QTest::newRow("jour de l'an") << u"Jour de l'An"_s << QDate(2027, 1, 1) << false;
    QTest::newRow("yennayer") << u"Yennayer (Nouvel An amazigh)"_s << QDate(2027, 1, 12) << false;
    QTest::newRow("travail") << u"Fête du Travail"_s << QDate(2027, 5, 1) << false;
    QTest::newRow("indépendance") << u"Fête de l'Indépendance"_s << QDate(2027, 7, 5) << false;
    QTest::newRow("révolution") << u"Anniversaire du déclenchement de la Révolution"_s << QDate(2027, 11, 1)
                                << false;
    // The Islamic feasts at the dates published ahead for Algeria in 2027 (timeanddate.com,
    // "Holidays in Algeria 2027", and officeholidays.com, both "subject to the sighting
    // of the moon"); they follow the new moons of 6 February, 8 March, 6 May, 4 June and
    // 2 August 2027, the crescent being seen in the Maghreb one evening later.
    QTest::newRow("aïd el-fitr") << u"Aïd el-Fitr (1er jour)"_s << QDate(2027, 3, 10) << true;
    QTest::newRow("aïd el-adha") << u"Aïd el-Adha (1er jour)"_s << QDate(2027, 5, 17) << true;
    QTest::newRow("awal moharram") << u"Awal Moharram"_s << QDate(2027, 6, 6) << true;
    QTest::newRow("achoura") << u"Achoura"_s << QDate(2027, 6, 15) << true;
    QTest::newRow("mawlid") << u"El Mawlid Ennabaoui"_s << QDate(2027, 8, 15) << true;
}

void TestHolidays::algeria2027()
{
    QFETCH(QString, name);
    QFETCH(QDate, published);
    QFETCH(bool, estimated);
    const QList<ProposedHoliday> proposal = proposeHolidays(Country::Algeria, 2027);
    const ProposedHoliday* h = find(proposal, name);
    QVERIFY2(h, qPrintable(name));
    QCOMPARE(h->estimated, estimated);
    if (estimated)
        QVERIFY2(qAbs(h->date.daysTo(published)) <= 1, qPrintable(h->date.toString(Qt::ISODate)));
    else
        QCOMPARE(h->date, published);
    QVERIFY(h->line().endsWith(estimated ? u" estimée"_s : u" fixe"_s));
}

void TestHolidays::everyCountryHasItsFixedDays_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("year");
    QTest::addColumn<QStringList>("fixed");
    QTest::addColumn<int>("islamicDays");
    // Algeria: the two Aïds last three days since 2023.
    QTest::newRow("DZ 2027") << u"dz"_s << 2027
                             << QStringList{u"2027-01-01"_s, u"2027-01-12"_s, u"2027-05-01"_s,
                                            u"2027-07-05"_s, u"2027-11-01"_s}
                             << 9;
    QTest::newRow("MA 2027") << u"MA"_s << 2027
                             << QStringList{u"2027-01-01"_s, u"2027-01-11"_s, u"2027-01-14"_s,
                                            u"2027-05-01"_s, u"2027-07-30"_s, u"2027-08-14"_s,
                                            u"2027-08-20"_s, u"2027-08-21"_s, u"2027-10-31"_s,
                                            u"2027-11-06"_s, u"2027-11-18"_s}
                             << 7;
    QTest::newRow("TN 2027") << u"TN"_s << 2027
                             << QStringList{u"2027-01-01"_s, u"2027-03-20"_s, u"2027-04-09"_s,
                                            u"2027-05-01"_s, u"2027-07-25"_s, u"2027-08-13"_s,
                                            u"2027-10-15"_s, u"2027-12-17"_s}
                             << 6;
    // Before the days that came later: no Yennayer in Algeria, 14 January in Tunisia.
    QTest::newRow("DZ 2017") << u"DZ"_s << 2017
                             << QStringList{u"2017-01-01"_s, u"2017-05-01"_s, u"2017-07-05"_s,
                                            u"2017-11-01"_s}
                             << 9;
    QTest::newRow("TN 2015") << u"TN"_s << 2015
                             << QStringList{u"2015-01-01"_s, u"2015-01-14"_s, u"2015-03-20"_s,
                                            u"2015-04-09"_s, u"2015-05-01"_s, u"2015-07-25"_s,
                                            u"2015-08-13"_s, u"2015-10-15"_s}
                             << 7; // 12 Rabi' al-Awwal fell twice in 2015
}

void TestHolidays::everyCountryHasItsFixedDays()
{
    QFETCH(QString, code);
    QFETCH(int, year);
    QFETCH(QStringList, fixed);
    QFETCH(int, islamicDays);
    const auto country = countryOfCode(code);
    QVERIFY(country);
    const QList<ProposedHoliday> proposal = proposeHolidays(*country, year);
    QStringList fixedDays;
    int estimated = 0;
    for (const ProposedHoliday& h : proposal) {
        QCOMPARE(h.date.year(), year);
        if (h.estimated)
            ++estimated;
        else
            fixedDays << h.date.toString(u"yyyy-MM-dd"_s);
    }
    QCOMPARE(fixedDays, fixed);
    QCOMPARE(estimated, islamicDays);
    for (qsizetype i = 1; i < proposal.size(); ++i)
        QVERIFY(proposal.at(i - 1).date <= proposal.at(i).date);
}

void TestHolidays::ramadan2027IsWithinADay()
{
    // Ramadan 1448 is expected from 8 February to 9 March 2027 (the Aïd on the 10th).
    const DayRange ramadan = ramadanOf(2027);
    QVERIFY(qAbs(ramadan.first.daysTo(QDate(2027, 2, 8))) <= 1);
    QVERIFY(qAbs(ramadan.last.daysTo(QDate(2027, 3, 9))) <= 1);
    QVERIFY(ramadan.first.daysTo(ramadan.last) == 28 || ramadan.first.daysTo(ramadan.last) == 29);
}

void TestHolidays::ramadanPlanCutsTheLinesItCovers_data()
{
    QTest::addColumn<TypeLine>("line");
    QTest::addColumn<QList<TypeLine>>("shortened");
    QTest::addColumn<QList<TypeLine>>("removed");
    QTest::addColumn<QList<TypeLine>>("resumed");
    const QDate first(2027, 2, 8);
    const QDate last(2027, 3, 9);
    const TypeLine always{u"JOUR"_s, QDate(2000, 1, 1), QDate(3000, 1, 1)};
    QTest::newRow("spanning") << always << QList<TypeLine>{{u"JOUR"_s, always.debut, first.addDays(-1)}}
                              << QList<TypeLine>{}
                              << QList<TypeLine>{{u"JOUR"_s, last.addDays(1), always.fin}};
    const TypeLine open{u"JOUR"_s, QDate(2020, 1, 1), QDate()};
    QTest::newRow("open-ended") << open << QList<TypeLine>{{u"JOUR"_s, open.debut, first.addDays(-1)}}
                                << QList<TypeLine>{}
                                << QList<TypeLine>{{u"JOUR"_s, last.addDays(1), QDate()}};
    const TypeLine inside{u"JOUR"_s, QDate(2027, 2, 20), QDate(2027, 6, 30)};
    QTest::newRow("starting inside") << inside << QList<TypeLine>{} << QList<TypeLine>{inside}
                                     << QList<TypeLine>{{u"JOUR"_s, last.addDays(1), inside.fin}};
    const TypeLine within{u"JOUR"_s, QDate(2027, 2, 10), QDate(2027, 2, 20)};
    QTest::newRow("within") << within << QList<TypeLine>{} << QList<TypeLine>{within} << QList<TypeLine>{};
    const TypeLine earlier{u"JOUR"_s, QDate(2026, 1, 1), QDate(2026, 12, 31)};
    QTest::newRow("before") << earlier << QList<TypeLine>{} << QList<TypeLine>{} << QList<TypeLine>{};
}

void TestHolidays::ramadanPlanCutsTheLinesItCovers()
{
    QFETCH(TypeLine, line);
    QFETCH(QList<TypeLine>, shortened);
    QFETCH(QList<TypeLine>, removed);
    QFETCH(QList<TypeLine>, resumed);
    const DayRange period{QDate(2027, 2, 8), QDate(2027, 3, 9)};
    const auto plan = planRamadan(u"T"_s, {line}, u"RAMADAN"_s, period);
    QVERIFY(plan);
    QCOMPARE(plan->shortened, shortened);
    QCOMPARE(plan->removed, removed);
    const QList<TypeLine> added = QList<TypeLine>{{u"RAMADAN"_s, period.first, period.last}} + resumed;
    QCOMPARE(plan->added, added);
    QVERIFY(!planRamadan(u"T"_s, {line}, u"RAMADAN"_s, {period.last, period.first}));
}

void TestHolidays::batchPrintsTheProposal()
{
    const BatchRun run = runKovaBatch({u"holidays"_s, u"--country"_s, u"DZ"_s, u"--year"_s, u"2027"_s});
    QVERIFY2(run.code == 0, qPrintable(run.err + run.out));
    QStringList expected;
    for (const ProposedHoliday& h : proposeHolidays(Country::Algeria, 2027))
        expected << h.line();
    QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts), expected);
    QVERIFY(expected.contains(u"2027-01-01 Jour de l'An fixe"_s));
    QVERIFY(expected.filter(u"Aïd el-Fitr (1er jour) estimée"_s).size() == 1);
}

void TestHolidays::batchRefusesWhatItCannotUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("country") << QStringList{u"--country"_s, u"FR"_s, u"--year"_s, u"2027"_s}
                             << u"DZ, MA ou TN attendu"_s;
    QTest::newRow("year") << QStringList{u"--country"_s, u"DZ"_s, u"--year"_s, u"27"_s} << u"--year"_s;
    QTest::newRow("apply without target")
        << QStringList{u"--country"_s, u"DZ"_s, u"--year"_s, u"2027"_s, u"--apply"_s} << u"--apply demande"_s;
    QTest::newRow("target without apply")
        << QStringList{u"--country"_s, u"DZ"_s, u"--year"_s, u"2027"_s, u"--folder"_s, u"/tmp"_s}
        << u"se donnent avec --apply"_s;
}

void TestHolidays::batchRefusesWhatItCannotUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const BatchRun run = runKovaBatch(QStringList{u"holidays"_s} + arguments);
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestHolidays::batchApplyAddsAndKeepsWhatIsThere()
{
    TestDatabase database;
    QVERIFY2(database.isValid(), qPrintable(database.error()));
    const QString connection = u"holidays-check"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QIBASE"_s, connection);
        db.setDatabaseName(u"127.0.0.1:"_s + database.file());
        db.setUserName(database.settings().firebirdUser);
        db.setPassword(database.settings().firebirdPassword);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES ('2027-05-01', 'Premier mai')"_s));
    }
    const BatchRun run = runKovaBatch({u"holidays"_s, u"--country"_s, u"DZ"_s, u"--year"_s, u"2027"_s,
                                       u"--apply"_s, u"--folder"_s, database.folder()});
    QVERIFY2(run.code == 0, qPrintable(run.err + run.out));
    const qsizetype proposed = proposeHolidays(Country::Algeria, 2027).size();
    QVERIFY2(run.out.contains(u"Déjà présent, gardé : 2027-05-01"_s), qPrintable(run.out));
    QVERIFY2(run.out.contains(u"Jours fériés ajoutés : %1"_s.arg(proposed - 1)), qPrintable(run.out));
    {
        QSqlDatabase db = QSqlDatabase::database(connection);
        QSqlQuery q(db);
        QVERIFY(q.exec(
            u"SELECT COUNT(*), MAX(CASE WHEN DATES = '2027-05-01' THEN FETES END) FROM JOURS_FERIES"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), proposed);
        QCOMPARE(q.value(1).toString(), u"Premier mai"_s);
        QVERIFY(q.exec(u"SELECT FETES FROM JOURS_FERIES WHERE DATES = '2027-01-12'"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"Yennayer (Nouvel An amazigh)"_s);
    }
    QSqlDatabase::removeDatabase(connection);
}

void TestHolidays::twoHolidaysOfOneDayShareItsRow()
{
    TestDatabase database;
    QVERIFY2(database.isValid(), qPrintable(database.error()));
    const QString connection = u"holidays-join"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QIBASE"_s, connection);
        db.setDatabaseName(u"127.0.0.1:"_s + database.file());
        db.setUserName(database.settings().firebirdUser);
        db.setPassword(database.settings().firebirdPassword);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        const QList<ProposedHoliday> proposal{{QDate(2027, 8, 14), u"Allégeance de Oued Eddahab"_s, false},
                                              {QDate(2027, 8, 14), u"Aïd al-Mawlid (1er jour)"_s, true},
                                              {QDate(2027, 8, 15), u"Aïd al-Mawlid (2e jour)"_s, true}};
        DbError error;
        const auto done = applyHolidays({db, Dialect::Firebird}, proposal, &error);
        QVERIFY2(done, qPrintable(error.text));
        QCOMPARE(done->added, 2);
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT FETES FROM JOURS_FERIES ORDER BY DATES"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"Allégeance de Oued Eddahab / Aïd al-Mawlid (1er jour)"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"Aïd al-Mawlid (2e jour)"_s);
    }
    QSqlDatabase::removeDatabase(connection);
}

void TestHolidays::sqlServerTextsParse()
{
    QString output;
    QVERIFY2(checkSqlServerTexts(holidaySqlServerTexts(), &output), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestHolidays)
#include "tst_holidays.moc"
