#include "reports/core/XlsxExport.h"
#include "tests/reports/ReportFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::reports;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// The workbook as openpyxl reads it (tests/reports/read_xlsx.py).
QJsonObject readBack(const QString& file, QString* error)
{
    QProcess python;
    python.start(u"/usr/bin/python3"_s,
                 {qEnvironmentVariable("KOVA_SOURCE_DIR") + u"/tests/reports/read_xlsx.py"_s, file});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The row of the sheet holding the column headers.
int headerRow(const QJsonArray& rows, const QStringList& headers)
{
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray cells = rows.at(r).toArray();
        QStringList texts;
        for (int c = 0; c < headers.size(); ++c)
            texts << cells.at(c).toObject().value(u"v"_s).toString();
        if (texts == headers)
            return r;
    }
    return -1;
}

QString argb(const ReportColour& colour)
{
    return colour.isValid() ? u"FF"_s + colour.name().mid(1).toUpper() : QString();
}

// The expected rounding of PAYE, in cents, worked out in whole numbers.
qint64 roundedCents(qint64 cents)
{
    const qint64 hundreds = cents / 10'000 * 10'000;
    return hundreds + (cents - hundreds >= 5'000 ? 10'000 : 0);
}

} // namespace

// The spreadsheet export read back by another reader, and the pay total to the cent.
class TestReportXlsx : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void exportReadsBack_data();
    void exportReadsBack();
    void payTotalOfAThousandStaffToTheCent();

private:
    std::unique_ptr<ReportFixture> m_fx;
    QTemporaryDir m_dir;
};

void TestReportXlsx::initTestCase()
{
    QVERIFY2(QFile::exists(u"/usr/bin/python3"_s), "Debian's python3 (with python3-openpyxl) is needed");
    m_fx = std::make_unique<ReportFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    QVERIFY(m_fx->makeCompany());
}

void TestReportXlsx::exportReadsBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("presence") << int(ReportKind::Presence);
    QTest::newRow("pay") << int(ReportKind::Pay);
    QTest::newRow("punch status") << int(ReportKind::PunchStatus);
}

void TestReportXlsx::exportReadsBack()
{
    QFETCH(int, kind);
    const ReportOutcome outcome = ReportKind(kind) == ReportKind::PunchStatus
                                      ? m_fx->punchStatus(u"103"_s, u"2025-06"_s)
                                      : m_fx->prepare(ReportKind(kind));
    QVERIFY(outcome.report);
    const ReportTable& table = outcome.report->table;
    const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".xlsx"_s);
    QString error;
    QVERIFY2(exportXlsx(*outcome.report, file, &error), qPrintable(error));
    const QJsonObject book = readBack(file, &error);
    QVERIFY2(!book.isEmpty(), qPrintable(error));
    QCOMPARE(book.value(u"sheets"_s).toInt(), 1);
    QCOMPARE(book.value(u"sheet"_s).toString(), outcome.report->title);
    const QJsonArray rows = book.value(u"rows"_s).toArray();
    QCOMPARE(rows.first().toArray().first().toObject().value(u"v"_s).toString(), u"SARL EXEMPLE"_s);
    const int header = headerRow(rows, table.headers);
    QVERIFY(header >= 0);
    QCOMPARE(rows.at(header).toArray().first().toObject().value(u"fill"_s).toString(), u"FFB9CEFF"_s);
    for (int r = 0; r < table.rows.size(); ++r) {
        const QJsonArray cells = rows.at(header + 1 + r).toArray();
        for (int c = 0; c < table.rows.at(r).size(); ++c) {
            const TableCell& expected = table.rows.at(r).at(c);
            const QJsonObject got = cells.at(c).toObject();
            const QString where = u"row %1 column %2"_s.arg(r).arg(table.headers.at(c));
            const QMetaType::Type type = QMetaType::Type(expected.value.typeId());
            if (type == QMetaType::Int || type == QMetaType::Double) {
                QVERIFY2(got.value(u"t"_s).toString() == u"n", qPrintable(where));
                QCOMPARE(got.value(u"v"_s).toDouble(), expected.value.toDouble());
            } else if (type == QMetaType::QDateTime) {
                QVERIFY2(got.value(u"t"_s).toString() == u"d", qPrintable(where));
                QCOMPARE(got.value(u"v"_s).toString(),
                         expected.value.toDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s));
            } else {
                QCOMPARE(got.value(u"v"_s).toString(), expected.value.toString());
            }
            QCOMPARE(got.value(u"fill"_s).toString(), argb(expected.ground));
            QCOMPARE(got.value(u"rot"_s).toInt(), expected.turned ? 90 : 0);
        }
    }
    // Nothing after the rows but the total line of the pay report.
    const int after = header + 1 + int(table.rows.size());
    QCOMPARE(rows.size(), after + (table.totals.isEmpty() ? 0 : 1));
    if (table.totals.isEmpty())
        return;
    const QJsonObject total = rows.at(after).toArray().at(5).toObject();
    QCOMPARE(total.value(u"v"_s).toDouble(), table.totals.at(5).value.toDouble());
    QCOMPARE(book.value(u"formulas"_s).toArray().first().toString(),
             u"=SUM(F%1:F%2)"_s.arg(header + 2).arg(after));
}

void TestReportXlsx::payTotalOfAThousandStaffToTheCent()
{
    ReportFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.error()));
    // Amounts on every cent, with the rounding edges 4 549.99, 4 550.00 and 0.
    QList<MonthlyRow> rows;
    qint64 expected = 0;
    {
        Transaction transaction(fx.db());
        QSqlQuery staff(fx.db());
        QVERIFY(staff.prepare(u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE, ETABLISSEMENT) "
                              "VALUES (?, ?, 'Prenom', 0, 'Siège')"_s));
        for (int i = 0; i < 1000; ++i) {
            const qint64 cents = i == 0   ? 454'999
                                 : i == 1 ? 455'000
                                 : i == 2 ? 0
                                          : (i * 7'919'113LL) % 12'345'678;
            MonthlyRow row;
            row.matricule = u"M%1"_s.arg(i, 4, 10, QLatin1Char('0'));
            row.mois = u"2025-06"_s;
            row.nomTiming = u"JOUR"_s;
            row.PAYE = double(cents) / 100.0;
            row.T_H = 160;
            rows << row;
            expected += roundedCents(cents);
            staff.addBindValue(row.matricule);
            staff.addBindValue(u"NOM%1"_s.arg(i));
            QVERIFY(staff.exec());
        }
        DbError error;
        QVERIFY2(MonthlyResult(fx.adb()).write(rows, &error), qPrintable(error.text));
        QVERIFY(transaction.commit());
    }
    const ReportOutcome outcome = fx.prepare(ReportKind::Pay);
    QVERIFY(outcome.report);
    QCOMPARE(outcome.rows, 1000);
    const auto total = cellsWithText(*outcome.report, payAmountText(expected));
    QCOMPARE(total.size(), 1);
    QCOMPARE(total.first().first, int(outcome.report->pages.size()) - 1);
    // The lines printed add up to the same total.
    qint64 printed = 0;
    for (int r = 0; r < 1000; ++r) {
        QString amount = rowCells(*outcome.report, r).at(5).text;
        printed += qRound64(amount.remove(u' ').toDouble() * 100);
    }
    QCOMPARE(printed, expected);
    // So does the spreadsheet.
    const QString file = m_dir.filePath(u"paye-1000.xlsx"_s);
    QString error;
    QVERIFY2(exportXlsx(*outcome.report, file, &error), qPrintable(error));
    const QJsonObject book = readBack(file, &error);
    const QJsonArray sheet = book.value(u"rows"_s).toArray();
    QCOMPARE(qRound64(sheet.last().toArray().at(5).toObject().value(u"v"_s).toDouble() * 100), expected);
}

QTEST_MAIN(TestReportXlsx)
#include "tst_report_xlsx.moc"
