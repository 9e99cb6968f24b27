// The punch import on the real database: the file rules, the fill and the computation
// after it, and the safe form against damaged files, impossible dates, refused rows and
// cancels.
#include "attendance/PunchImport.h"
#include "attendance/PunchIntake.h"
#include "data/JobProgress.h"
#include "tests/support/AttendanceFixture.h"
#include "tests/support/SheetFiles.h"
#include "tests/support/TsqlCheck.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

QDateTime at(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace

class TestPunchImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storesThePunchesTheRulesKeep_data();
    void storesThePunchesTheRulesKeep();
    void hundredPunchesThenFillAndComputation();
    void fillAndComputationCommitWithThePunches_data();
    void fillAndComputationCommitWithThePunches();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void sqlServerTextsPassTheSyntaxCheck();

private:
    QStringList punches();
    QString counts();
    std::unique_ptr<AttendanceFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPunchImport::init()
{
    m_fx = std::make_unique<AttendanceFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestPunchImport::cleanup()
{
    m_fx.reset();
}

// Every punch but the placeholders: "MATRICULE|yyyy-MM-dd HH:mm:ss|state".
QStringList TestPunchImport::punches()
{
    QStringList rows;
    QSqlQuery q(m_fx->db());
    q.exec(u"SELECT MATRICULE, TEMPS, POINTAGE1 FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"
           " ORDER BY MATRICULE, TEMPS"_s);
    while (q.next())
        rows << u"%1|%2|%3"_s.arg(q.value(0).toString(),
                                  fromDbDateTime(q.value(1)).toString(u"yyyy-MM-dd HH:mm:ss"_s),
                                  q.isNull(2) ? u"-"_s : q.value(2).toString());
    return rows;
}

QString TestPunchImport::counts()
{
    QStringList out;
    for (const QString& sql : {u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'N'"_s,
                               u"SELECT COUNT(*) FROM POINTAGE WHERE COALESCE(POINTAGE1, '') <> 'N'"_s,
                               u"SELECT COUNT(*) FROM POINTAGE_P"_s, u"SELECT COUNT(*) FROM RESULT"_s})
        out << m_fx->scalar(sql).toString();
    return out.join(u' ');
}

void TestPunchImport::storesThePunchesTheRulesKeep_data()
{
    QTest::addColumn<QList<int>>("mapping");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("skipped");

    const QList<int> oneCell{1, 2, 255, 255};
    const QList<int> twoCells{1, 255, 2, 3};
    const QString clock = u"E1|2025-06-02 07:55:00|-"_s; // downloaded before the import
    const QVariantList titles{u"MATRICULE"_s, u"TEMPS"_s, u"HEURE"_s};
    QTest::newRow("date-time cells")
        << oneCell << u"xlsx"_s
        << QList<QVariantList>{titles,
                               {5, QDateTime(QDate(2025, 6, 3), QTime(8, 2), Qt::UTC)},
                               {u"E2"_s, QDateTime(QDate(2025, 6, 3), QTime(17, 0, 30), Qt::UTC)}}
        << false << QStringList{u"5|2025-06-03 08:02:00|O"_s, clock, u"E2|2025-06-03 17:00:30|O"_s}
        << QStringList();
    QTest::newRow("date-time text, day first")
        << oneCell << u"csv"_s
        << QList<QVariantList>{titles,
                               {u"E2"_s, u"03/06/2025 08:02:00"_s},
                               {u"E3"_s, u"3/6/25 8:02"_s},
                               {u"E4"_s, u"2025-06-04 18:00"_s}}
        << false
        << QStringList{clock, u"E2|2025-06-03 08:02:00|O"_s, u"E3|2025-06-03 08:02:00|O"_s,
                       u"E4|2025-06-04 18:00:00|O"_s}
        << QStringList();
    QTest::newRow("date and time cells")
        << twoCells << u"xlsx"_s
        << QList<QVariantList>{titles,
                               {u"E2"_s, QDate(2025, 6, 3), QTime(8, 2)},
                               {u"E2"_s, QDate(2025, 6, 3), u"17:05"_s}}
        << false << QStringList{clock, u"E2|2025-06-03 08:02:00|O"_s, u"E2|2025-06-03 17:05:00|O"_s}
        << QStringList();
    QTest::newRow("date and time texts")
        << twoCells << u"csv"_s << QList<QVariantList>{titles, {u"E2"_s, u"03/06/2025"_s, u"08:02:00"_s}}
        << false << QStringList{clock, u"E2|2025-06-03 08:02:00|O"_s} << QStringList();
    QTest::newRow("a blank staff number ends the data")
        << oneCell << u"csv"_s
        << QList<QVariantList>{titles,
                               {u"E2"_s, u"03/06/2025 08:00"_s},
                               {QString(), u"03/06/2025 09:00"_s},
                               {u"E3"_s, u"pas une date"_s}}
        << false << QStringList{clock, u"E2|2025-06-03 08:00:00|O"_s} << QStringList();
    QTest::newRow("No: a punch already stored is left out")
        << oneCell << u"csv"_s
        << QList<QVariantList>{titles,
                               {u"E1"_s, u"02/06/2025 07:55:00"_s},
                               {u"E1"_s, u"02/06/2025 17:00:00"_s}}
        << false << QStringList{clock, u"E1|2025-06-02 17:00:00|O"_s}
        << QStringList{u"  - ligne 2 : pointage E1 02/06/2025 07:55:00 déjà enregistré"_s};
    QTest::newRow("Yes replaces every punch, the clocks' too")
        << oneCell << u"csv"_s
        << QList<QVariantList>{titles,
                               {u"E1"_s, u"02/06/2025 07:55:00"_s},
                               {u"E1"_s, u"02/06/2025 17:00:00"_s}}
        << true << QStringList{u"E1|2025-06-02 07:55:00|O"_s, u"E1|2025-06-02 17:00:00|O"_s} << QStringList();
    QTest::newRow("twice in the file, too long a staff number")
        << oneCell << u"csv"_s
        << QList<QVariantList>{titles,
                               {u"E2"_s, u"03/06/2025 08:00"_s},
                               {u"E2"_s, u"03/06/2025 08:00:00"_s},
                               {u"123456789012345678901"_s, u"03/06/2025 08:00"_s}}
        << false << QStringList{clock, u"E2|2025-06-03 08:00:00|O"_s}
        << QStringList{
               u"  - ligne 3 : pointage E2 03/06/2025 08:00:00 en double (déjà à la ligne 2 du fichier)"_s,
               u"  - ligne 4 : matricule « 12345678901234567890… » de plus de 20 caractères"_s};
}

void TestPunchImport::storesThePunchesTheRulesKeep()
{
    QFETCH(QList<int>, mapping);
    QFETCH(QString, format);
    QFETCH(QList<QVariantList>, rows);
    QFETCH(bool, replace);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, skipped);
    QVERIFY(m_fx->exec(u"UPDATE GRID_POINTAGE SET MATRICULE = ?, DATE_TEMPS = ?, DATE1 = ?, TIME1 = ?"_s,
                       {mapping[0], mapping[1], mapping[2], mapping[3]}));
    QVERIFY(m_fx->addStaff(u"E1"_s, u"Matin_Soire"_s));
    QVERIFY(m_fx->addPunch(u"E1"_s, at(u"2025-06-02 07:55:00"_s)));
    QString file = m_dir->filePath(u"pointages."_s + format);
    if (format == u"csv") {
        QStringList lines;
        for (const QVariantList& row : rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            lines << cells.join(u';');
        }
        QVERIFY(writeCsv(file, lines));
    } else {
        QVERIFY(writeXlsx(file, rows));
    }

    PunchImport import(file);
    JobProgress progress;
    QVERIFY2(import.read(m_fx->adb(), progress), qPrintable(import.report().error));
    QVERIFY2(import.store(m_fx->adb(), replace, batchHolder(), 0, progress),
             qPrintable(import.report().error));
    QCOMPARE(punches(), expected);
    const PunchImportReport& report = import.report();
    QVERIFY(report.complete());
    const QStringList lines = report.summaryLines();
    QVERIFY2(lines.contains(u"Lignes ignorées : %1"_s.arg(skipped.size())), qPrintable(lines.join(u'\n')));
    for (const QString& s : skipped)
        QVERIFY2(lines.contains(s), qPrintable(lines.join(u'\n')));
    // Every import leaves one audit row naming its file and what it added and deleted.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_HISTORIQUE"_s).toInt(), 1);
    QCOMPARE(m_fx->scalar(u"SELECT ACTION1 || '|' || SOURCE1 || '|' || AJOUTES || '|' || SUPPRIMES "
                          "FROM POINTAGE_HISTORIQUE"_s)
                 .toString(),
             u"IMPORT|%1|%2|%3"_s.arg(file).arg(report.rowsStored).arg(report.previousDeleted));
}

void TestPunchImport::hundredPunchesThenFillAndComputation()
{
    for (int m = 1; m <= 4; ++m)
        QVERIFY(m_fx->addStaff(QString::number(m), u"Matin_Soire"_s));
    QList<QVariantList> rows{{u"MATRICULE"_s, u"DATE/TEMPS"_s}};
    for (int r = 0; r < 100; ++r)
        rows.append(
            {r % 4 + 1, QDateTime(QDate(2025, 6, 2 + r / 8), QTime(r % 2 == 0 ? 8 : 17, r % 60), Qt::UTC)});
    const QString file = m_dir->filePath(u"pointages.xlsx"_s);
    QVERIFY(writeXlsx(file, rows));

    PunchImport import(file);
    JobProgress progress;
    QVERIFY2(import.read(m_fx->adb(), progress), qPrintable(import.report().error));
    QVERIFY2(import.store(m_fx->adb(), false, batchHolder(), 0, progress), qPrintable(import.report().error));
    const PunchImportReport& report = import.report();
    QCOMPARE(report.rowsRead, 100);
    QCOMPARE(report.rowsStored, 100);
    QVERIFY(report.complete());
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'O'"_s).toInt(), 100);
    // Four staff members, every day of June 2025, less the days each one punched.
    const int placeholders = m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE WHERE POINTAGE1 = 'N'"_s).toInt();
    QCOMPARE(placeholders, report.counts.placeholders);
    QVERIFY(placeholders > 4 * 30 - 100);
    QVERIFY(report.counts.dailyRows > 0);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM POINTAGE_P"_s).toInt(), report.counts.dailyRows);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM RESULT"_s).toInt(), report.counts.monthlyRows);
    QVERIFY(report.counts.monthlyRows > 0);
    const QStringList lines = report.summaryLines();
    for (const QString& expected :
         {u"Lignes lues : 100"_s, u"Pointages enregistrés : 100"_s, u"Lignes ignorées : 0"_s,
          u"Pointages de remplissage : %1"_s.arg(placeholders),
          u"Lignes journalières : %1"_s.arg(report.counts.dailyRows)})
        QVERIFY2(lines.contains(expected), qPrintable(lines.join(u'\n')));
}

void TestPunchImport::fillAndComputationCommitWithThePunches_data()
{
    QTest::addColumn<bool>("lost"); // the server ends the connection before the commit
    QTest::newRow("committed: the punches, their fill and their rows") << false;
    QTest::newRow("connection lost before the commit: none of them") << true;
}

void TestPunchImport::fillAndComputationCommitWithThePunches()
{
    QFETCH(bool, lost);
    QVERIFY(m_fx->addStaff(u"1"_s, u"Matin_Soire"_s));
    QSqlDatabase other = QSqlDatabase::cloneDatabase(m_fx->db(), u"other"_s);
    QVERIFY(other.open());
    const auto count = [&](const QString& table) {
        QSqlQuery q(other);
        return q.exec(u"SELECT COUNT(*) FROM "_s + table) && q.next() ? q.value(0).toInt() : -1;
    };
    QSqlQuery id(m_fx->db());
    QVERIFY(id.exec(u"SELECT CURRENT_CONNECTION FROM RDB$DATABASE"_s) && id.next());
    const QVariant attachment = id.value(0);
    id.finish();

    PunchWrite write;
    write.state = u"O"_s;
    for (int d = 2; d <= 6; ++d)
        for (int h : {8, 17})
            write.punches.append({u"1"_s, QDateTime(QDate(2025, 6, d), QTime(h, 0), Qt::UTC)});
    JobProgress progress;
    PunchFollowUp after;
    int seenInside = -1;
    write.beforeCommit = [&] {
        after = fillAndCompute(m_fx->adb(), {batchHolder(), nullptr, 0}, progress, true);
        seenInside = count(u"POINTAGE_P"_s);
        if (lost) {
            QSqlQuery kill(other);
            QVERIFY(kill.exec(u"DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = "_s +
                              attachment.toString()));
        }
    };
    const PunchWriteResult written = writePunches(m_fx->adb(), write, progress);
    QVERIFY2(after.filled && after.computed, qPrintable(after.fillError + after.computeError));
    QVERIFY(after.counts.dailyRows > 0);
    // Nothing reached the other connections before the commit.
    QCOMPARE(seenInside, 0);
    QCOMPARE(written.stored, !lost);
    QCOMPARE(count(u"POINTAGE WHERE POINTAGE1 = 'O'"_s), lost ? 0 : 10);
    QCOMPARE(count(u"POINTAGE WHERE POINTAGE1 = 'N'"_s), lost ? 0 : after.counts.placeholders);
    QCOMPARE(count(u"POINTAGE_P"_s), lost ? 0 : after.counts.dailyRows);
    QCOMPARE(count(u"RESULT"_s), lost ? 0 : after.counts.monthlyRows);
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"other"_s);
}

void TestPunchImport::refusedFileChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("message");
    for (bool replace : {false, true}) {
        const char* suffix = replace ? " (--replace)" : "";
        QTest::addRow("damaged zip%s", suffix) << u"damaged"_s << replace << u"pointages.xlsx"_s;
        QTest::addRow("not a spreadsheet%s", suffix) << u"binary"_s << replace << u"n'est ni un classeur"_s;
        QTest::addRow("xls that crashes its reader%s", suffix)
            << u"crafted"_s << replace << u"le lecteur XLS s'est arrêté brutalement (signal 11)"_s;
        QTest::addRow("impossible date%s", suffix)
            << u"impossible"_s << replace
            << u"ligne 301, colonne B : « 31/02/2025 08:00 » n'est pas une date"_s;
        QTest::addRow("text that is no date%s", suffix)
            << u"nodate"_s << replace << u"ligne 301, colonne B : « bientôt » n'est pas une date"_s;
        QTest::addRow("row the database refuses%s", suffix)
            << u"refused"_s << replace
            << u"ligne 301 : la base a refusé le pointage REFUS 02/06/2025 08:00:00"_s;
        QTest::addRow("cancelled while reading%s", suffix) << u"cancel-read"_s << replace << QString();
        QTest::addRow("cancelled while storing%s", suffix) << u"cancel-store"_s << replace << QString();
    }
}

void TestPunchImport::refusedFileChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(bool, replace);
    QFETCH(QString, message);
    QVERIFY(m_fx->addStaff(u"OLD1"_s, u"Matin_Soire"_s));
    QVERIFY(m_fx->addPunches(u"OLD1"_s, QDate(2025, 5, 2), {u"08:00"_s, u"17:00"_s}));
    AttendanceComputation computation(m_fx->adb());
    QVERIFY(computation.run(true, nullptr, nullptr));
    const QString before = counts();
    const QStringList punchesBefore = punches();

    QStringList lines{u"MATRICULE;TEMPS"_s};
    for (int i = 0; i < 1200; ++i) {
        QString cell = u"%1/06/2025 %2:%3"_s.arg(2 + i / 100, 2, 10, QChar(u'0'))
                           .arg(8 + i % 10)
                           .arg(i % 60, 2, 10, QChar(u'0'));
        QString number = u"E%1"_s.arg(i % 7);
        if (i == 299 && kind == u"impossible")
            cell = u"31/02/2025 08:00"_s;
        if (i == 299 && kind == u"nodate")
            cell = u"bientôt"_s;
        if (i == 299 && kind == u"refused") {
            number = u"REFUS"_s;
            cell = u"02/06/2025 08:00"_s;
        }
        lines << number + u';' + cell;
    }
    QString file = m_dir->filePath(u"pointages.csv"_s);
    QVERIFY(writeCsv(file, lines));
    if (kind == u"damaged") {
        file = m_dir->filePath(u"pointages.xlsx"_s);
        QList<QVariantList> rows{{u"MATRICULE"_s, u"TEMPS"_s}};
        for (int i = 0; i < 2000; ++i)
            rows.append({i % 9, QDateTime(QDate(2025, 6, 1 + i % 28), QTime(8, i % 60), Qt::UTC)});
        QVERIFY(writeXlsx(file, rows));
        QFile f(file);
        QVERIFY(f.resize(f.size() * 6 / 10));
    } else if (kind == u"binary") {
        file = m_dir->filePath(u"pointages.xls"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\x01\x02\xff binaire \x00\x00", 16).repeated(64));
    } else if (kind == u"crafted") {
        // Found by fuzzing: kills FreeXL, which runs only in the reading child.
        file = m_dir->filePath(u"pointages.xls"_s);
        QVERIFY(QFile::copy(qEnvironmentVariable("KOVA_TEST_DATA") + u"/sheets/crafted-segv.xls"_s, file));
    } else if (kind == u"refused") {
        QVERIFY(m_fx->exec(u"CREATE EXCEPTION E_REFUS 'pointage refusé par le test'"_s));
        QVERIFY(m_fx->exec(u"CREATE TRIGGER T_REFUS FOR POINTAGE BEFORE INSERT AS BEGIN"
                           " IF (NEW.MATRICULE = 'REFUS') THEN EXCEPTION E_REFUS; END"_s));
    }

    PunchImport import(file);
    JobProgress progress;
    if (kind == u"cancel-read")
        progress.requestCancel();
    bool done = import.read(m_fx->adb(), progress);
    if (done) {
        if (kind == u"cancel-store")
            progress.requestCancel();
        done = import.store(m_fx->adb(), replace, batchHolder(), 0, progress);
    }
    QVERIFY(!done);
    const PunchImportReport& report = import.report();
    if (kind.startsWith(u"cancel")) {
        QVERIFY(report.cancelled);
    } else {
        QVERIFY2(report.error.startsWith(u"ERREUR DE FICHIER.\n"_s), qPrintable(report.error));
        QVERIFY2(report.error.contains(u"pointages."_s), qPrintable(report.error));
        QVERIFY2(report.error.contains(message), qPrintable(report.error));
    }
    QVERIFY(!report.stored && !report.filled && !report.computed);
    QCOMPARE(counts(), before);
    QCOMPARE(punches(), punchesBefore);
}

void TestPunchImport::sqlServerTextsPassTheSyntaxCheck()
{
    QList<std::pair<QString, QString>> texts;
    for (const NamedSql& sql : PunchImport::sqlTexts())
        texts.append({sql.name, sql.sqlServer});
    QString output;
    QVERIFY2(checkSqlServerTexts(texts, &output), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestPunchImport)
#include "tst_punch_import.moc"
