// Push clocks in the status dialog and the status bar's light, from what the receiver
// heard of the emulated clocks: their last request, the records they reported, the serial
// numbers the register lacks and their addition in one click; the dialog's layout with
// pulled and push clocks, and its pictures.
#include "devices/ClockHealth.h"
#include "devices/U_ZkTeco.h"
#include "devices/push/PushService.h"
#include "devices/screens/ClockHealthIndicator.h"
#include "devices/screens/DeviceStatusModel.h"
#include "devices/screens/TF_Zevizedez_Connecte.h"
#include "tests/devices/DeviceScreenFixture.h"
#include "tests/support/BatchRun.h"
#include "tests/support/PushClockEmulator.h"
#include "tools/zk-simulator/ZkSimulatorThread.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace kova::zksim;
using namespace Qt::StringLiterals;

namespace {

// Tests put Heard in the register with addPushClock. Stranger is never inserted that way: it can
// enter POINTEUS only through the dialog's add button.
const QString Heard = u"CQZ7251000042"_s;
const QString Stranger = u"AEVX20190001"_s;

// The grid's rows as "N° IP Etat Pointages | Motif | Santé".
QStringList gridLines(const TF_Zevizedez_Connecte& status)
{
    // Texts come from the grid's model and the connected flag from rows(), so row r of both must
    // be the same clock. An empty cell still leaves its separators: a clock without a number gives
    // a line that starts with a space, and one without an IP shows two spaces after its number.
    // All six values go into one arg() call, so a percent sign inside a cell is not taken for a
    // placeholder.
    QStringList lines;
    const QAbstractItemModel* model = status.grid()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const auto cell = [&](int c) { return model->index(r, c).data().toString(); };
        lines << u"%1 %2 %3 %4 | %5 | %6"_s.arg(
            cell(DeviceStatusModel::Number), cell(DeviceStatusModel::Ip),
            status.rows().at(r).etat ? u"oui"_s : u"non"_s, cell(DeviceStatusModel::Records),
            cell(DeviceStatusModel::Reason), cell(DeviceStatusModel::Health));
    }
    return lines;
}

} // namespace

// The tests reach the health rows in two ways. Those that call startReceiver send real requests
// with PushClockEmulator and check what was recorded; the others write the row themselves with
// heardAgo, which lets them place the last contact minutes in the past without waiting.
class TestPushClockStatus : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listsPushClocksWithWhatTheReceiverHeard();
    void addsAHeardSerialInOneClick();
    void silenceSetsTheLevel_data();
    void silenceSetsTheLevel();
    void silenceIsAlertedOnceUntilHeardAgain();
    void columnsFitTheirContents();
    void clocksCommandListsThem();
    void screenshots();

private:
    void startReceiver();
    void addPushClock(const QString& number, const QString& serial);
    // The health row of a registered push clock last heard `age` seconds ago.
    void heardAgo(const QString& number, const QString& serial, int age, int failures = 0);
    void openStatus(TF_Zevizedez_Connecte& status);

    // The receiver is started on the name of the fixture's connection, so it is declared after the
    // fixture and destroyed before it. It stays null in tests that write the health rows
    // themselves.
    DeviceScreenFixture m_fixture;
    std::unique_ptr<push::PushService> m_service;
};

// QtTest runs this before each test function and before each data row, so every row of
// silenceSetsTheLevel starts the fixture again. When the check fails here, the test function is
// not run.
void TestPushClockStatus::init()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
}

void TestPushClockStatus::cleanup()
{
    // The receiver goes first, while the connection it was started on still exists. Resetting a
    // null pointer does nothing, so tests without a receiver need no special case.
    m_service.reset();
    m_fixture.stop();
}

void TestPushClockStatus::startReceiver()
{
    PushConfig config;
    config.address = u"127.0.0.1"_s;
    // Port 0 lets the system choose a free one; the tests read the chosen port from
    // m_service->port() and must do so after start.
    config.port = 0;
    config.sourceConnection = m_fixture.data().C1().connectionName();
    config.dialect = Dialect::Firebird;
    config.timeZone = QTimeZone::systemTimeZone(); // the workstation's, as the settings' default
    m_service = std::make_unique<push::PushService>();
    QString error;
    QVERIFY2(m_service->start(config, &error), qPrintable(error));
}

void TestPushClockStatus::addPushClock(const QString& number, const QString& serial)
{
    QSqlQuery q(m_fixture.data().C1());
    // No IP is inserted, so a push clock that never called has an empty address cell. The serial
    // is what ties this row to the requests of an emulator built with the same one.
    QVERIFY(q.prepare(
        u"INSERT INTO POINTEUS (N_POINTEUS, PROTOCOLE, MODELE, NUMERO_SERIE) VALUES (?, 'ZK PUSH', 'MB20', ?)"_s));
    q.addBindValue(number);
    q.addBindValue(serial);
    QVERIFY(q.exec());
}

void TestPushClockStatus::heardAgo(const QString& number, const QString& serial, int age, int failures)
{
    // Builds the whole row from blank and keys it by the register number, so `number` must be the
    // one given to addPushClock. A serial outside the register is keyed differently, as
    // clocksCommandListsThem shows.
    ClockHealthRow row;
    row.key = number;
    row.number = number;
    row.serial = serial;
    row.state = PushStateHeard;
    row.address = u"127.0.0.1"_s;
    // Counted back from workstationTime(), the clock the dialog's contact times are compared with.
    // An age of 1200 puts the last contact twenty minutes ago.
    row.lastContact = workstationTime().addSecs(-age);
    row.lastRead = row.lastContact;
    row.records = 4410;
    row.failures = failures;
    if (failures > 0)
        row.lastError = u"pointages non enregistrés : base indisponible"_s;
    DbError error;
    QVERIFY2(ClockHealth(m_fixture.data().db()).write(row, &error), qPrintable(error.text));
}

void TestPushClockStatus::openStatus(TF_Zevizedez_Connecte& status)
{
    status.setTimeouts(800, 4000);
    status.setWindowModality(Qt::NonModal);
    // The spy exists before show() so that it misses no emission, but wait() returns true only for
    // a signal that arrives while it runs. This relies on the first rebuild ending in the event
    // loop, after show() has returned.
    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    status.show();
    QVERIFY(rebuilt.wait(10000));
}

void TestPushClockStatus::listsPushClocksWithWhatTheReceiverHeard()
{
    // Sets up four situations in one grid: a pulled clock that answers, a registered push clock
    // that called, a registered one that never did, and a serial the register lacks. The requests
    // are sent before the dialog opens, so its first rebuild already finds them.
    startReceiver();
    ZkSimulatorThread pulled;
    QVERIFY(pulled.start({}, {}, {}, QHostAddress(u"127.0.0.51"_s)));
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.51"_s, pulled.port()));
    addPushClock(u"02"_s, Heard);
    addPushClock(u"03"_s, u"CQZ7251000099"_s); // never calls
    const quint16 port = quint16(m_service->port());
    const PushClockEmulator heard(Heard, port);
    QCOMPARE(heard.registration().status, 200);
    // The fourth field of this text, 4410, is the number of records expected in the grid.
    QCOMPARE(heard.poll(u"Ver 8.0.4,12,30,4410,192.168.1.20,10,7,15,0,111"_s).status, 200);
    const PushClockEmulator stranger(Stranger, port, u"127.0.0.9"_s);
    QCOMPARE(stranger.registration().status, 200);
    // A refusal does not lose what the clock said: this POST is answered 403, yet its device name
    // and its count of 812 are expected in the grid below.
    QCOMPARE(stranger
                 .request("POST", "/iclock/cdata?SN=" + Stranger.toUtf8() + "&table=options",
                          "~DeviceName=SpeedFace-V5L,FWVersion=Ver 8.0.4,TransactionCount=812")
                 .status,
             403);

    TF_Zevizedez_Connecte status(m_fixture.data());
    openStatus(status);
    // The registered clocks come first, in number order, and the unknown serial last with no
    // number. The parentheses around the list keep the commas inside its braces from being read as
    // separators of the macro's arguments.
    QCOMPARE(gridLines(status),
             (QStringList{
                 u"01 127.0.0.51 oui 0 |  | "_s, u"02 127.0.0.1 oui 4410 |  | bonne"_s,
                 u"03  non  | push : aucune requête reçue | "_s,
                 u" 127.0.0.9 non 812 | n° de série AEVX20190001 : à ajouter au registre | à surveiller"_s}));
    const QAbstractItemModel* model = status.grid()->model();
    // The last contact is the last request, by the workstation's clock.
    const QString contact = model->index(1, DeviceStatusModel::LastContact).data().toString();
    // The cell shows minutes only, and a minute may turn between the request and this line. A
    // request at 10:22:59 checked at 10:23:00 shows 10:22, which matches the second comparison,
    // sixty seconds back, and not the first.
    const QDateTime now = workstationTime();
    QVERIFY2(contact == now.toString(u"dd/MM/yy HH:mm"_s) ||
                 contact == now.addSecs(-60).toString(u"dd/MM/yy HH:mm"_s),
             qPrintable(contact));
    QCOMPARE(model->index(3, DeviceStatusModel::Modele).data().toString(), u"SpeedFace-V5L"_s);
    // Clocks 01 and 02 answer, out of the three in the register. The unknown serial is in neither
    // number.
    QCOMPARE(child<QLabel>(&status, u"Count"_s)->text(), u"2 connectée(s) sur 3"_s);
    // Push clocks take the server's time: only the pulled one is set.
    QCOMPARE(status.clocksToSet(), QStringList{u"01"_s});
    auto* add = child<QPushButton>(&status, u"B_Ajouter_Push"_s);
    QVERIFY(add->isVisible() && add->isEnabled());

    // The light counts the stranger as a clock to see to.
    ClockHealthIndicator light(m_fixture.data());
    // The light's total of 2 matches the two grid rows that have a health text, clock 02 and the
    // unknown serial; 01 and 03 have none. Its level alone raises no message, which the empty
    // prompt list confirms.
    light.refresh();
    QCOMPARE(light.level(), HealthLevel::Watch);
    QCOMPARE(light.text(), u"Pointeuses : 1 en difficulté sur 2"_s);
    QCOMPARE(m_fixture.prompt().shown, QStringList());
}

void TestPushClockStatus::addsAHeardSerialInOneClick()
{
    startReceiver();
    const quint16 port = quint16(m_service->port());
    const PushClockEmulator stranger(Stranger, port, u"127.0.0.9"_s);
    QCOMPARE(stranger.registration().status, 200);
    QCOMPARE(stranger
                 .request("POST", "/iclock/cdata?SN=" + Stranger.toUtf8() + "&table=options",
                          "~DeviceName=SpeedFace-V5L,TransactionCount=812")
                 .status,
             403);
    TF_Zevizedez_Connecte status(m_fixture.data());
    openStatus(status);
    // The register is empty in this test, so the unknown serial gives the only row.
    QCOMPARE(status.rows().size(), 1);
    QVERIFY(status.rows().first().unregistered);
    status.grid()->selectRow(0);

    QSignalSpy rebuilt(&status, &TF_Zevizedez_Connecte::rebuilt);
    QTest::mouseClick(child<QPushButton>(&status, u"B_Ajouter_Push"_s), Qt::LeftButton);
    // No wait is needed, unlike in openStatus: the addition and the rebuild that follows it are
    // both finished when mouseClick returns.
    QCOMPARE(rebuilt.size(), 1); // asked again afterwards
    // The first clock of an empty register gets number 01. Its address and model are those the
    // receiver heard from the unknown serial.
    QCOMPARE(m_fixture.devices(), QStringList{u"01 127.0.0.9 - ZK PUSH SpeedFace-V5L "_s + Stranger});
    // Once registered, the clock starts over: the 812 records are gone from its row, and it reads
    // as never heard until a request is accepted under its number.
    QCOMPARE(gridLines(status), QStringList{u"01 127.0.0.9 non  | push : aucune requête reçue | "_s});
    QVERIFY(!child<QPushButton>(&status, u"B_Ajouter_Push"_s)->isVisible());

    // Its next request is served; the dialog then shows it heard.
    QCOMPARE(stranger.uploadLines({"1001\t2025-03-10 08:00:00\t0\t1\t0\t0\t0"}).status, 200);
    // This rebuild picks up the accepted upload. The spy has counted the one after the addition as
    // well, hence 2.
    QTest::mouseClick(child<QPushButton>(&status, u"B_Actualiser"_s), Qt::LeftButton);
    QCOMPARE(rebuilt.size(), 2);
    QCOMPARE(status.rows().first().etat, true);
    QCOMPARE(m_fixture.prompt().shown, QStringList());
}

void TestPushClockStatus::silenceSetsTheLevel_data()
{
    // The connected flag and the health are separate results: a refused batch leaves the clock
    // connected but to be watched, and ten minutes of silence disconnects it at that same level.
    // Only at twenty minutes does the level become Trouble. The light's text is the same for Watch
    // and Trouble, so the level column is what tells them apart. The ages fall between the bounds
    // and do not test the bounds themselves.
    QTest::addColumn<int>("age"); // seconds since the last request
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("etat");
    QTest::addColumn<QString>("health");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("light");
    QTest::newRow("polling") << 20 << 0 << true << u"bonne"_s << int(HealthLevel::Good)
                             << u"Pointeuses : 1 en bon état"_s;
    QTest::newRow("a batch refused") << 20 << 1 << true << u"à surveiller"_s << int(HealthLevel::Watch)
                                     << u"Pointeuses : 1 en difficulté sur 1"_s;
    QTest::newRow("late") << 10 * 60 << 0 << false << u"à surveiller"_s << int(HealthLevel::Watch)
                          << u"Pointeuses : 1 en difficulté sur 1"_s;
    QTest::newRow("silent past the bound")
        << 20 * 60 << 0 << false << u"en difficulté"_s << int(HealthLevel::Trouble)
        << u"Pointeuses : 1 en difficulté sur 1"_s;
}

void TestPushClockStatus::silenceSetsTheLevel()
{
    QFETCH(int, age);
    QFETCH(int, failures);
    QFETCH(bool, etat);
    QFETCH(QString, health);
    QFETCH(int, level);
    QFETCH(QString, light);
    addPushClock(u"02"_s, Heard);
    // One stored row feeds both the dialog and the light, so the two are checked against the same
    // contact and failure count.
    heardAgo(u"02"_s, Heard, age, failures);
    TF_Zevizedez_Connecte status(m_fixture.data());
    openStatus(status);
    // With an empty list, value(0) gives a default DeviceStatus where first() would assert; the
    // health comparison then fails with a readable message.
    const DeviceStatus row = status.rows().value(0);
    QCOMPARE(row.etat, etat);
    QCOMPARE(status.grid()->model()->index(0, DeviceStatusModel::Health).data().toString(), health);
    const QString reason = status.grid()->model()->index(0, DeviceStatusModel::Reason).data().toString();
    // A silent clock must give the silence as its reason. For a connected one a reason is present
    // exactly when a batch failed: with 0 failures it must be empty, with 1 it must not.
    if (!etat)
        QVERIFY2(reason.startsWith(u"push : aucune requête depuis le "_s), qPrintable(reason));
    else
        QCOMPARE(reason.isEmpty(), failures == 0);
    ClockHealthIndicator indicator(m_fixture.data());
    indicator.refresh();
    QCOMPARE(int(indicator.level()), level);
    QCOMPARE(indicator.text(), light);
}

void TestPushClockStatus::silenceIsAlertedOnceUntilHeardAgain()
{
    addPushClock(u"02"_s, Heard);
    heardAgo(u"02"_s, Heard, 20 * 60);
    // Moves the last contact alone and leaves the rest of the row, its stored alerts included, as
    // the lights left it. heardAgo would start again from a blank row.
    const auto contactAgo = [this](int age) {
        QSqlQuery q(m_fixture.data().C1());
        QVERIFY(q.prepare(u"UPDATE POINTEUS_SANTE SET DERNIER_CONTACT = ? WHERE CLE = '02'"_s));
        q.addBindValue(toDbDateTime(workstationTime().addSecs(-age)));
        QVERIFY(q.exec());
    };
    ClockHealthIndicator first(m_fixture.data());
    first.refresh();
    QCOMPARE(m_fixture.prompt().shown.size(), 1);
    QVERIFY2(m_fixture.prompt().shown[0].startsWith(
                 u"message: La pointeuse 02 (push) n'a plus appelé le serveur depuis le "_s),
             qPrintable(m_fixture.prompt().shown[0]));
    // Neither a second refresh nor a second light repeats the message. The two lights share no
    // object that remembers it; what they have in common is the alerts list in the clock's health
    // row.
    first.refresh();
    ClockHealthIndicator second(m_fixture.data()); // another workstation's light
    second.refresh();
    QCOMPARE(m_fixture.prompt().shown.size(), 1);

    // Heard again: the alert is released, and the next silence is told again.
    contactAgo(10);
    // The light that releases the alert is not the one that gave it, and the first light gives the
    // next one. This order shows that the release is shared through the database too.
    second.refresh();
    QCOMPARE(second.level(), HealthLevel::Good);
    QCOMPARE(m_fixture.prompt().shown.size(), 1);
    QCOMPARE(ClockHealth(m_fixture.data().db()).read(u"02"_s, nullptr)->alerts, QStringList());
    contactAgo(30 * 60);
    first.refresh();
    QCOMPARE(m_fixture.prompt().shown.size(), 2);
    QCOMPARE(first.level(), HealthLevel::Trouble);
}

// With pulled and push clocks, one in trouble: at the width the dialog asks for, every
// column shows whole and nothing scrolls sideways; the labels of both bars are whole,
// and the hint wraps in a narrow window instead of being cut.
void TestPushClockStatus::columnsFitTheirContents()
{
    ZkSimulatorThread pulled;
    QVERIFY(pulled.start({}, {}, {}, QHostAddress(u"127.0.0.52"_s)));
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.52"_s, pulled.port(), u"ZkTeco"_s, u"iFace 302"_s));
    // No simulator is started behind this address and port, so the clock cannot answer and the
    // grid has a row in trouble to make room for.
    QVERIFY(m_fixture.addDevice(u"02"_s, u"127.0.0.53"_s, 1, u"ZkTeco"_s, u"K40"_s));
    addPushClock(u"03"_s, Heard);
    heardAgo(u"03"_s, Heard, 15);
    TF_Zevizedez_Connecte status(m_fixture.data());
    openStatus(status);
    // The width is asked for after the rebuild, once the rows that have to fit are in the grid.
    // Processing events then lets the layout settle before sizes are read.
    status.resize(status.fittingWidth(), 460);
    QCoreApplication::processEvents();
    QTableView* grid = status.grid();
    const QAbstractItemView* view = grid; // where the size hint is public
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
    for (int c = 0; c < DeviceStatusModel::ColumnCount; ++c) {
        // The reason column is exempt from the width check. A hidden column has a width of 0 and
        // would fail it for nothing.
        if (c == DeviceStatusModel::Reason || grid->isColumnHidden(c))
            continue;
        // sizeHintForColumn measures the cells and leaves out the header, so the header is checked
        // on its own below: a column of short values can still cut its title.
        QVERIFY2(grid->columnWidth(c) >= view->sizeHintForColumn(c),
                 qPrintable(grid->model()->headerData(c, Qt::Horizontal).toString()));
        QVERIFY2(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c),
                 qPrintable(grid->model()->headerData(c, Qt::Horizontal).toString()));
    }
    for (const char* name : {"Count", "Heure_Poste", "Title"}) {
        auto* label = child<QLabel>(&status, QString::fromLatin1(name));
        QVERIFY2(label->width() >= label->sizeHint().width(), name);
        // Maps the label's right edge into the dialog's coordinates. A label at x 300 and 120 wide
        // gives 420, which must not exceed the dialog's width; a label can have its full width and
        // still stick out.
        QVERIFY2(label->mapTo(&status, QPoint(label->width(), 0)).x() <= status.width(), name);
    }

    status.resize(status.minimumWidth(), 460);
    QCoreApplication::processEvents();
    auto* hint = child<QLabel>(&status, u"Portee"_s);
    QVERIFY(hint->wordWrap());
    // heightForWidth gives the height the wrapped text needs at the current width, so a lower
    // label would cut its last line.
    QVERIFY(hint->height() >= hint->heightForWidth(hint->width()));
    QVERIFY(hint->mapTo(&status, QPoint(0, 0)).x() >= 0);
    for (const char* name : {"B_Mettre_a_l_heure", "B_Actualiser", "B_Fermer"}) {
        auto* button = child<QPushButton>(&status, QString::fromLatin1(name));
        QVERIFY2(button->mapTo(&status, QPoint(button->width(), 0)).x() <= status.width(), name);
    }
}

// kova-batch clocks: the push clocks with what the receiver heard, one never heard, and a
// serial the register lacks.
void TestPushClockStatus::clocksCommandListsThem()
{
    addPushClock(u"02"_s, Heard);
    addPushClock(u"03"_s, u"CQZ7251000099"_s);
    heardAgo(u"02"_s, Heard, 20);
    ClockHealthRow stranger;
    // A serial without a register number is keyed "SN:" followed by the serial, and its number
    // field stays empty.
    stranger.key = u"SN:"_s + Stranger;
    stranger.serial = Stranger;
    stranger.state = PushStateUnknown;
    stranger.address = u"127.0.0.9"_s;
    stranger.lastContact = workstationTime();
    DbError error;
    QVERIFY2(ClockHealth(m_fixture.data().db()).write(stranger, &error), qPrintable(error.text));

    // The command opens the database by its folder, so everything it should list is written before
    // it runs. No receiver is needed: it reports what the health rows hold.
    const BatchRun run = runKovaBatch({u"clocks"_s, u"--folder"_s, m_fixture.database().folder()});
    QCOMPARE(run.code, 0);
    // The fragments are looked for one by one because the contact times between them change with
    // each run. In the last, "1 sur 2" counts clock 02 among the two registered; the unknown
    // serial is left out.
    for (const QString& expected :
         {u"Pointeuse 03 (push) : aucune requête reçue"_s,
          u"Pointeuse 02 (push CQZ7251000042) : push, dernier contact "_s,
          u" depuis 127.0.0.1, pointages 4410, état bon"_s,
          u"Pointeuse push inconnue AEVX20190001 : inconnu, dernier contact "_s,
          u"127.0.0.9, état à surveiller"_s, u"Pointeuses qui répondent : 1 sur 2"_s})
        QVERIFY2(run.out.contains(expected), qPrintable(run.out));
}

void TestPushClockStatus::screenshots()
{
    const QString folder = DeviceScreenFixture::screenshotFolder();
    if (folder.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    startReceiver();
    ZkSimulatorThread pulled;
    QVERIFY(pulled.start({}, {}, generateLog(120, {}, QDateTime(QDate(2025, 3, 3), QTime(8, 0), Qt::UTC)),
                         QHostAddress(u"127.0.0.54"_s)));
    QVERIFY(m_fixture.addDevice(u"01"_s, u"127.0.0.54"_s, pulled.port(), u"ZkTeco"_s, u"iFace 302"_s));
    QVERIFY(m_fixture.addDevice(u"02"_s, u"127.0.0.55"_s, 1, u"ZkTeco"_s, u"K40"_s));
    // A stored row with five failures and a contact forty minutes old gives the pictures a pulled
    // clock in trouble without waiting for real failures.
    ClockHealthRow failing;
    failing.key = u"02"_s;
    failing.number = u"02"_s;
    failing.failures = 5;
    failing.lastError = u"connexion refusée"_s;
    failing.lastContact = workstationTime().addSecs(-40 * 60);
    DbError error;
    QVERIFY(ClockHealth(m_fixture.data().db()).write(failing, &error));
    addPushClock(u"03"_s, Heard);
    addPushClock(u"04"_s, u"CQZ7251000099"_s);
    // Clock 04 takes its row from here, past the twenty minutes that already mean Trouble, while
    // clock 03 gets a fresh one from the poll below.
    heardAgo(u"04"_s, u"CQZ7251000099"_s, 25 * 60);
    const quint16 port = quint16(m_service->port());
    QCOMPARE(PushClockEmulator(Heard, port).poll(u"Ver 8.0.4,12,30,4410,192.168.1.20"_s).status, 200);
    QCOMPARE(PushClockEmulator(Stranger, port, u"127.0.0.9"_s).registration().status, 200);

    TF_Zevizedez_Connecte status(m_fixture.data());
    openStatus(status);
    // The first picture has every column at its full width; the second, at the minimum width,
    // shows the hint wrapped.
    status.resize(status.fittingWidth(), 420);
    QCoreApplication::processEvents();
    QVERIFY(status.grab().save(folder + u"/F_Zevizedez_Connecte_push.png"_s));
    status.resize(status.minimumWidth(), 420);
    QCoreApplication::processEvents();
    QVERIFY(status.grab().save(folder + u"/F_Zevizedez_Connecte_etroit.png"_s));
    status.close();

    // The light with those clocks, as the status bar holds it.
    QWidget bar;
    // The layout and the light belong to the bar, which deletes them when it leaves scope. The
    // stretch added first pushes the light to the right edge.
    auto* row = new QHBoxLayout(&bar);
    row->setContentsMargins(6, 2, 6, 2);
    row->addStretch();
    auto* light = new ClockHealthIndicator(m_fixture.data(), &bar);
    row->addWidget(light);
    bar.resize(420, 30);
    light->refresh();
    bar.show();
    QVERIFY(bar.grab().save(folder + u"/Etat_Pointeuses-push.png"_s));
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestPushClockStatus)
#include "tst_push_clock_status.moc"
