// The status bar's clock light and the status dialog's health columns, on the health
// table as the collector keeps it: colour and count, alerts once across workstations,
// "Mettre à l'heure" from a drift alert, and the pictures.
#include "devices/ClockHealth.h"
#include "devices/screens/ClockHealthIndicator.h"
#include "devices/screens/DeviceStatusModel.h"
#include "devices/screens/TF_Zevizedez_Connecte.h"
#include "tests/devices/DeviceScreenFixture.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlError>
#include <QTableView>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

// The tests write rows to the health table with addHealth(), let the light or the dialog read them
// through the fixture's data module, then check the widget or the texts collected in the scripted
// prompt's `shown` list. No health value is handed to a widget directly, so rows must be written
// before refresh() or show().
class TestClockHealthIndicator : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row, so health
    // rows, shown prompts and scripted answers do not carry over from one to the next.
    void init();
    void cleanup();
    void colourAndCountFollowTheTable_data();
    void colourAndCountFollowTheTable();
    void eachAlertIsShownOnceAcrossWorkstations();
    void driftAlertSetsTheClockTime();
    void clickOpensTheStatus();
    void statusDialogShowsTheHealthColumns();
    void screenshots();

private:
    // The defaults describe a clock with nothing wrong, 100 records out of 1000 and no drift, so
    // that with them the failure count alone decides the level.
    void addHealth(const QString& number, int failures, std::optional<int> records = 100,
                   std::optional<int> drift = 0);
    DeviceScreenFixture m_fixture;
};

void TestClockHealthIndicator::init()
{
    QString error;
    // A failure recorded in init() makes Qt Test skip the test function, so no test goes on to use
    // a data module that was not set up.
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
}

void TestClockHealthIndicator::cleanup()
{
    // The fixture destroys the data module before the database it is connected to. Widgets that
    // refer to the module are locals of the tests, so they are gone by now.
    m_fixture.stop();
}

// QVERIFY2 returns from this helper, not from the calling test: a failed write marks the test as
// failed while the caller's next lines still run.
void TestClockHealthIndicator::addHealth(const QString& number, int failures, std::optional<int> records,
                                         std::optional<int> drift)
{
    ClockHealthRow row;
    row.key = number;
    row.number = number;
    row.failures = failures;
    row.records = records;
    // A fixed capacity turns the record count into an easy percentage: 950 records are the 95 %
    // that the full-log alert quotes.
    row.capacity = 1000;
    row.driftSeconds = drift;
    // This count and the 10:05 reading below are read back by statusDialogShowsTheHealthColumns(),
    // so changing them here means changing the expected cells there.
    row.added = 4;
    row.lastRead = QDateTime(QDate(2025, 3, 3), QTime(10, 5), Qt::UTC);
    row.lastContact = row.lastRead;
    if (failures > 0)
        row.lastError = u"connexion refusée"_s;
    DbError error;
    QVERIFY2(ClockHealth(m_fixture.data().db()).write(row, &error), qPrintable(error.text));
}

// The worst clock sets the level while the count takes in each clock with a failure: {0, 1, 0}
// gives Watch and "1 sur 3", {2, 4} gives Trouble and "2 sur 2". An empty table is Good but has
// its own text, so that "no collection yet" is not mistaken for "all well".
void TestClockHealthIndicator::colourAndCountFollowTheTable_data()
{
    QTest::addColumn<QList<int>>("failures");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::newRow("none yet") << QList<int>{} << int(HealthLevel::Good) << u"Pointeuses : pas de collecte"_s;
    QTest::newRow("all well") << QList<int>{0, 0} << int(HealthLevel::Good)
                              << u"Pointeuses : 2 en bon état"_s;
    QTest::newRow("one failing") << QList<int>{0, 1, 0} << int(HealthLevel::Watch)
                                 << u"Pointeuses : 1 en difficulté sur 3"_s;
    QTest::newRow("silent past the bound")
        << QList<int>{2, 4} << int(HealthLevel::Trouble) << u"Pointeuses : 2 en difficulté sur 2"_s;
}

void TestClockHealthIndicator::colourAndCountFollowTheTable()
{
    QFETCH(QList<int>, failures);
    QFETCH(int, level);
    QFETCH(QString, text);
    // Clock numbers start at 01 while the list starts at 0: failures[0] belongs to clock "01".
    for (qsizetype i = 0; i < failures.size(); ++i)
        addHealth(u"0%1"_s.arg(i + 1), failures[i]);
    ClockHealthIndicator indicator(m_fixture.data());
    indicator.refresh();
    QCOMPARE(int(indicator.level()), level);
    QCOMPARE(indicator.text(), text);
    QCOMPARE(indicator.objectName(), u"Etat_Pointeuses"_s);
}

void TestClockHealthIndicator::eachAlertIsShownOnceAcrossWorkstations()
{
    // Two different reasons for an alert: clock 01 has missed 4 rounds, and clock 02 answers but
    // holds 950 of 1000 records.
    addHealth(u"01"_s, 4);
    addHealth(u"02"_s, 0, 950);
    ClockHealthIndicator first(m_fixture.data());
    first.refresh();
    QCOMPARE(m_fixture.prompt().shown.size(), 2);
    QVERIFY2(m_fixture.prompt().shown[0].contains(u"La pointeuse 01 ne répond plus depuis 4 tours"_s),
             qPrintable(m_fixture.prompt().shown[0]));
    QVERIFY2(m_fixture.prompt().shown[1].contains(u"La pointeuse 02 a son journal plein à 95 %"_s),
             qPrintable(m_fixture.prompt().shown[1]));
    first.refresh();
    // This second object shares only the data module with the first. It shows no new prompt, so
    // the record of alerts already given cannot live in the first widget alone. Its troubled()
    // count is still 2, because an alert that was shown does not make the clock healthy.
    ClockHealthIndicator second(m_fixture.data()); // another workstation's light
    second.refresh();
    QCOMPARE(m_fixture.prompt().shown.size(), 2);
    QCOMPARE(second.troubled(), 2);
}

void TestClockHealthIndicator::driftAlertSetsTheClockTime()
{
    SimulatorConfig ahead;
    // The simulator really runs 600 seconds ahead, and the health row below says the same. The
    // alert's wording is checked against the row's figure, the correction against the simulator.
    ahead.clockOffsetSecs = 600;
    ZkSimulatorThread clock;
    QVERIFY(clock.start(ahead, {}, {}, QHostAddress(u"127.0.0.46"_s)));
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.46"_s, clock.port()));
    addHealth(u"01"_s, 0, 100, 600);
    // The scripted "yes" to the confirmation; it has to be in place before refresh(), which is
    // where the question is asked.
    m_fixture.prompt().confirmAnswers = {true};
    ClockHealthIndicator indicator(m_fixture.data());
    indicator.refresh();
    QCOMPARE(m_fixture.prompt().shown.size(), 2);
    QVERIFY2(m_fixture.prompt().shown[0].startsWith(
                 u"confirm: La pointeuse 01 a son heure décalée de 600 secondes."_s),
             qPrintable(m_fixture.prompt().shown[0]));
    QVERIFY2(m_fixture.prompt().shown[0].contains(u"Mettre à l'heure"_s),
             qPrintable(m_fixture.prompt().shown[0]));
    QCOMPARE(m_fixture.prompt().shown[1], u"message: La pointeuse 01 est à l'heure de ce poste."_s);
    // The clock holds local wall time without a zone, so this machine's local time is labelled UTC
    // before the two are subtracted; otherwise the zone's own offset would be counted as drift.
    // Had the clock not been set, about 600 seconds would remain, far over the bound of 5.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 offset = QDateTime(now.date(), now.time(), Qt::UTC).secsTo(clock.call([](ZkSimulator& s) {
        return s.clockTime();
    }));
    QVERIFY2(qAbs(offset) < 5, qPrintable(QString::number(offset)));
}

void TestClockHealthIndicator::clickOpensTheStatus()
{
    ClockHealthIndicator indicator(m_fixture.data());
    int opened = 0;
    // Counting the calls, rather than setting a flag, also catches a click that opens the dialog
    // twice.
    indicator.openStatus = [&] { ++opened; };
    indicator.show();
    QTest::mouseClick(&indicator, Qt::LeftButton);
    QCOMPARE(opened, 1);
}

void TestClockHealthIndicator::statusDialogShowsTheHealthColumns()
{
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, {}, QHostAddress(u"127.0.0.46"_s)));
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.46"_s, clock.port()));
    // The test starts no simulator on this address, so clock 02 stands for one that does not
    // answer, while its health columns must still be filled from the table.
    QVERIFY(m_fixture.addDevice(u"02"_s, u"127.0.0.47"_s, 1));
    addHealth(u"01"_s, 0, 120);
    addHealth(u"02"_s, 5, 40);
    TF_Zevizedez_Connecte status(m_fixture.data());
    status.setTimeouts(800, 4000);
    // The spy is connected before show(), and wait() runs the event loop for up to 10 seconds
    // until the dialog has rebuilt its grid; the cells below mean something only after that
    // signal.
    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    status.show();
    QVERIFY(rebuilt.wait(10000));
    QAbstractItemModel* model = status.grid()->model();
    QCOMPARE(model->index(0, DeviceStatusModel::Capacity).data().toInt(), 1000);
    QCOMPARE(model->index(0, DeviceStatusModel::LastRead).data().toString(), u"03/03/25 10:05"_s);
    QCOMPARE(model->index(0, DeviceStatusModel::Added).data().toInt(), 4);
    QCOMPARE(model->index(0, DeviceStatusModel::Health).data().toString(), u"bonne"_s);
    QCOMPARE(model->index(1, DeviceStatusModel::Failures).data().toInt(), 5);
    QCOMPARE(model->index(1, DeviceStatusModel::Health).data().toString(), u"en difficulté"_s);
    // The expected colour comes from healthColor(), so a change of palette needs no change here,
    // but a cell that stops using that function fails.
    QCOMPARE(model->index(1, DeviceStatusModel::Health).data(Qt::BackgroundRole).value<QColor>(),
             healthColor(HealthLevel::Trouble));
    status.close();
}

void TestClockHealthIndicator::screenshots()
{
    // The folder name is empty when there is nowhere to write pictures, and the test is then
    // skipped instead of failed.
    const QString folder = DeviceScreenFixture::screenshotFolder();
    if (folder.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    // The light at each level, as the status bar holds it.
    const QList<QList<int>> levels{{0, 0, 0}, {0, 2, 0}, {0, 5, 4}};
    for (qsizetype l = 0; l < levels.size(); ++l) {
        // Rows of the previous level are removed first, so each picture counts just its own three
        // clocks. exec() returns the query, whose lastError() tells whether the deletion worked.
        QVERIFY(m_fixture.data().C1().exec(u"DELETE FROM POINTEUS_SANTE"_s).lastError().type() ==
                QSqlError::NoError);
        for (qsizetype i = 0; i < levels[l].size(); ++i)
            addHealth(u"0%1"_s.arg(i + 1), levels[l][i]);
        QWidget bar;
        auto* row = new QHBoxLayout(&bar);
        row->setContentsMargins(6, 2, 6, 2);
        row->addWidget(new QLabel(u"Utilisateur : admin"_s, &bar));
        row->addStretch();
        // The light is a child of `bar`, which is a local of the loop body, so it is destroyed at
        // the end of each pass, well before the data module it refers to.
        auto* light = new ClockHealthIndicator(m_fixture.data(), &bar);
        row->addWidget(light);
        row->addWidget(new QLabel(u" Version :  1.0"_s, &bar));
        bar.resize(620, 30);
        light->refresh();
        bar.show();
        QVERIFY(bar.grab().save(folder + u"/Etat_Pointeuses-%1.png"_s.arg(l)));
    }
    ZkSimulatorThread clock;
    QVERIFY(clock.start({}, {}, generateLog(120, {}, QDateTime(QDate(2025, 3, 3), QTime(8, 0), Qt::UTC)),
                        QHostAddress(u"127.0.0.46"_s)));
    // The health rows left by the last pass above, with 0, 5 and 4 failures, are the ones this
    // dialog shows. Clocks 01 and 03 share one simulator and both answer, so 03 appears as
    // reachable now yet with 4 failed rounds behind it, and 02 as silent.
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.46"_s, clock.port(), u"ZkTeco"_s, u"iFace 302"_s));
    QVERIFY(m_fixture.addDevice(u"02"_s, u"127.0.0.47"_s, 1, u"ZkTeco"_s, u"K40"_s));
    QVERIFY(m_fixture.addDevice(u"03"_s, u"127.0.0.46"_s, clock.port(), u"ZkTeco"_s, u"SpeedFace V5L"_s));
    TF_Zevizedez_Connecte status(m_fixture.data());
    status.setTimeouts(800, 4000);
    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    status.show();
    QVERIFY(rebuilt.wait(10000));
    QVERIFY(status.grab().save(folder + u"/F_Zevizedez_Connecte_sante.png"_s));
    status.close();
}

// Widgets need a QApplication, which QTEST_MAIN creates; the guiless variant used by the other
// clock tests would not do here.
QTEST_MAIN(TestClockHealthIndicator)
#include "tst_clock_health_indicator.moc"
