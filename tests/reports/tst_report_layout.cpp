#include "reports/render/ReportLayout.h"
#include "tests/reports/ReportFixture.h"

#include <QBuffer>
#include <QtTest>

using namespace kova;
using namespace kova::reports;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const ReportColour Blue(0xB9, 0xCE, 0xFF);
const ReportColour Red(0xFF, 0xE1, 0xE1);
const ReportColour Green(0xD5, 0xFF, 0xD5);
const ReportColour Yellow(0xFF, 0xFF, 0xDD);

// The detail row printing these month, staff number and schedule, or -1.
int rowOf(const PreparedReport& report, const QString& mois, const QString& matricule, const QString& timing)
{
    for (int r = 0; r < report.rowCount; ++r) {
        const QList<PlacedCell> cells = rowCells(report, r);
        if (cells.size() > 3 && cells.at(0).text == mois && cells.at(1).text == matricule &&
            cells.at(2).text == timing)
            return r;
    }
    return -1;
}

double footerTop(const PreparedReport& report)
{
    for (const PlacedCell& cell : report.pages.first().cells)
        if (cell.text.startsWith(u"Page "_s))
            return cell.rect.top() - 3;
    return report.pageSize.height();
}

} // namespace

// The three reports laid out from the rows of a small month on the real server: the
// cells, grounds and turned texts, the filter, the pages and their footers.
class TestReportLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void presenceCells_data();
    void presenceCells();
    void presenceTitleBand();
    void pagesMatchTheExpectedCells_data();
    void pagesMatchTheExpectedCells();
    void filterNarrowsTheRows_data();
    void filterNarrowsTheRows();
    void payLinesAndTotal();
    void payAmountFormat_data();
    void payAmountFormat();
    void punchStatusListsTwoLinesPerDay();
    void pagesCarryHeaderAndFooter_data();
    void pagesCarryHeaderAndFooter();
    void cellsStayInsideTheMargins_data();
    void cellsStayInsideTheMargins();
    void longNamesEndWithAnEllipsis();
    void preparedReportFileReadsBack();
    void damagedReportFileIsRefused_data();
    void damagedReportFileIsRefused();

private:
    std::unique_ptr<ReportFixture> m_fx;
    std::optional<PreparedReport> m_presence;
};

void TestReportLayout::initTestCase()
{
    m_fx = std::make_unique<ReportFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    QVERIFY(m_fx->makeCompany());
    const ReportOutcome outcome = m_fx->prepare(ReportKind::Presence);
    QVERIFY2(outcome.report, qPrintable(outcome.failureText({})));
    m_presence = outcome.report;
}

void TestReportLayout::presenceCells_data()
{
    QTest::addColumn<QString>("mois");
    QTest::addColumn<QString>("matricule");
    QTest::addColumn<QString>("timing");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<ReportColour>("ground");
    QTest::addColumn<bool>("turned");
    const QString june = u"2025-06"_s;
    QTest::newRow("late day, turned on yellow")
        << june << u"101"_s << u"JOUR"_s << u"03"_s << u"R 00:20:00"_s << Yellow << true;
    QTest::newRow("absent day on red") << june << u"101"_s << u"JOUR"_s << u"04"_s << u"A"_s << Red << false;
    QTest::newRow("present day on green")
        << june << u"101"_s << u"JOUR"_s << u"02"_s << u"P"_s << Green << false;
    QTest::newRow("weekend on blue, late or not")
        << june << u"101"_s << u"JOUR"_s << u"06"_s << u"W"_s << Blue << false;
    QTest::newRow("empty day on green")
        << june << u"101"_s << u"JOUR"_s << u"01"_s << QString() << Green << false;
    QTest::newRow("31st of June, empty, green")
        << june << u"101"_s << u"JOUR"_s << u"31"_s << QString() << Green << false;
    QTest::newRow("RT of a late row, turned")
        << june << u"101"_s << u"JOUR"_s << u"RT"_s << u".R 00:20:00."_s << Yellow << true;
    QTest::newRow("RT after a late row, empty and plain")
        << june << u"102"_s << u"JOUR"_s << u"RT"_s << QString() << ReportColour() << false;
    QTest::newRow("T counts the working days")
        << june << u"101"_s << u"JOUR"_s << u"T"_s << u"3"_s << ReportColour() << false;
    QTest::newRow("A counter") << june << u"101"_s << u"JOUR"_s << u"A"_s << u"1"_s << ReportColour()
                               << false;
    QTest::newRow("W counter") << june << u"101"_s << u"JOUR"_s << u"W"_s << u"1"_s << ReportColour()
                               << false;
    QTest::newRow("name") << june << u"103"_s << u"Soire"_s << u"NOM & PRENOM"_s << u"CHERIF Nadia"_s
                          << ReportColour() << false;
}

void TestReportLayout::presenceCells()
{
    QFETCH(QString, mois);
    QFETCH(QString, matricule);
    QFETCH(QString, timing);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(ReportColour, ground);
    QFETCH(bool, turned);
    const PreparedReport& report = *m_presence;
    const int row = rowOf(report, mois, matricule, timing);
    QVERIFY(row >= 0);
    const qsizetype c = report.table.headers.indexOf(column);
    QVERIFY(c >= 0);
    const QList<PlacedCell> cells = rowCells(report, row);
    QCOMPARE(cells.size(), report.table.headers.size());
    QCOMPARE(cells.at(c).text, text);
    QCOMPARE(cells.at(c).ground, ground);
    QCOMPARE(cells.at(c).turned, turned);
    QVERIFY(cells.at(c).frame);
    // The export carries the same cell.
    QCOMPARE(report.table.rows.at(row).at(c).ground, ground);
}

void TestReportLayout::presenceTitleBand()
{
    const PreparedReport& report = *m_presence;
    QCOMPARE(report.name, u"R_RESULT"_s);
    QCOMPARE(report.rowCount, 5); // May and June of 101, June of 102, both schedules of 103
    const QStringList first = pageTexts(report, 0);
    for (const QString& text : {u"SARL EXEMPLE"_s, u"ETAT DE POINTAGE"_s, u"ETABLISSEMENT :  (plusieurs)"_s,
                                u"DEPARTEMENT :  Atelier"_s, u"RESPONSABLE RH"_s, u"Page 1/1"_s})
        QVERIFY2(first.contains(text), qPrintable(text));
    const auto legend =
        cellsWithText(report, u"F  :  jour Feries          W : Weekend          C  : Congé          "
                              "P  : Présent          R  : Retard          A  : Absent          "
                              "T  : Travail          RT  : Retard Time"_s);
    QCOMPARE(legend.size(), 1);
    QCOMPARE(legend.first().second.ground, ReportColour(0xFF, 0xFF, 0xD9));
    // Headers "01" ... "31" on light blue.
    for (int day = 1; day <= 31; ++day) {
        const auto header = cellsWithText(report, u"%1"_s.arg(day, 2, 10, QLatin1Char('0')));
        QVERIFY(!header.isEmpty());
        QCOMPARE(header.first().second.ground, Blue);
    }
    // The logo, inside the right margin, proportions kept (200 x 100).
    const PlacedCell* logo = nullptr;
    for (const PlacedCell& cell : report.pages.first().cells)
        if (cell.image >= 0)
            logo = &cell;
    QVERIFY(logo);
    QVERIFY(qAbs(logo->rect.right() - (report.pageSize.width() - 2.5 * PointsPerMm)) < 0.01);
    QVERIFY(qAbs(logo->rect.width() / logo->rect.height() - 2.0) < 0.01);
    QCOMPARE(report.images.first(), logoPng());
}

void TestReportLayout::pagesMatchTheExpectedCells_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("presence") << int(ReportKind::Presence) << u"presence.txt"_s;
    QTest::newRow("pay") << int(ReportKind::Pay) << u"pay.txt"_s;
    QTest::newRow("punch status of 103 in June") << int(ReportKind::PunchStatus) << u"punches.txt"_s;
}

// Every cell of each report against tests/data/report_june/expected; with
// KOVA_UPDATE_EXPECTED set, the files are written from the pages instead (then looked at).
void TestReportLayout::pagesMatchTheExpectedCells()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    const ReportOutcome outcome = ReportKind(kind) == ReportKind::PunchStatus
                                      ? m_fx->punchStatus(u"103"_s, u"2025-06"_s)
                                      : m_fx->prepare(ReportKind(kind));
    QVERIFY(outcome.report);
    const QStringList cells = cellDump(*outcome.report);
    QFile file(goldenFolder() + u"/expected/"_s + expected);
    if (qEnvironmentVariableIsSet("KOVA_UPDATE_EXPECTED")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write((cells.join(u'\n') + u'\n').toUtf8());
        return;
    }
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
    const QStringList wanted = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (int i = 0; i < qMin(cells.size(), wanted.size()); ++i)
        QCOMPARE(cells.at(i), wanted.at(i));
    QCOMPARE(cells.size(), wanted.size());
}

void TestReportLayout::filterNarrowsTheRows_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("etablissement");
    QTest::newRow("June") << u"MOIS"_s << QStringList{u"2025-06"_s} << 4 << u"MOIS = 2025-06"_s
                          << u"(plusieurs)"_s;
    QTest::newRow("May") << u"MOIS"_s << QStringList{u"2025-05"_s} << 1 << u"MOIS = 2025-05"_s << u"Siège"_s;
    QTest::newRow("one establishment")
        << u"ETABLISSEMENT"_s << QStringList{u"Annexe"_s} << 1 << u"ETABLISSEMENT = Annexe"_s << u"Annexe"_s;
    QTest::newRow("two staff numbers") << u"MATRICULE"_s << QStringList{u"101"_s, u"102"_s} << 3
                                       << u"MATRICULE dans (101, 102)"_s << u"(plusieurs)"_s;
    QTest::newRow("a quote is a value, not SQL")
        << u"MATRICULE"_s << QStringList{u"101' OR '1'='1"_s} << 0 << QString() << QString();
    QTest::newRow("a month without rows")
        << u"MOIS"_s << QStringList{u"2030-01"_s} << 0 << QString() << QString();
}

void TestReportLayout::filterNarrowsTheRows()
{
    QFETCH(QString, column);
    QFETCH(QStringList, values);
    QFETCH(int, rows);
    QFETCH(QString, text);
    QFETCH(QString, etablissement);
    ResultFilter filter;
    QVERIFY(filter.add(column, values));
    for (ReportKind kind : {ReportKind::Presence, ReportKind::Pay}) {
        const ReportOutcome outcome = m_fx->prepare(kind, filter);
        QVERIFY2(!outcome.error.isSet(), qPrintable(outcome.error.detail()));
        QCOMPARE(outcome.rows, rows);
        if (rows == 0) {
            QVERIFY(outcome.nothingToPrint());
            ReportRequest request;
            request.filter = filter;
            QVERIFY(outcome.failureText(request).startsWith(u"Rien à imprimer"_s));
            continue;
        }
        const PreparedReport& report = *outcome.report;
        QCOMPARE(report.rowCount, rows);
        const qsizetype c = report.table.headers.indexOf(column == u"MOIS" ? u"MOIS"_s : u"MATRICULE"_s);
        for (int r = 0; r < rows; ++r)
            if (column != u"ETABLISSEMENT")
                QVERIFY(values.contains(rowCells(report, r).at(c).text));
        // The filter's text, centred under the title.
        const auto shown = cellsWithText(report, text);
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().second.align & Qt::AlignHCenter);
        QVERIFY(pageTexts(report, 0).contains(u"ETABLISSEMENT :  "_s + etablissement));
    }
}

void TestReportLayout::payLinesAndTotal()
{
    const ReportOutcome outcome = m_fx->prepare(ReportKind::Pay);
    QVERIFY(outcome.report);
    const PreparedReport& report = *outcome.report;
    QCOMPARE(report.name, u"R_PAYE"_s);
    QCOMPARE(report.table.headers, (QStringList{u"MOIS"_s, u"MATRICULE"_s, u"TIMING"_s, u"NOM & PRENOM"_s,
                                                u"TIME TR"_s, u"SOME"_s}));
    const QList<MonthlyResultRow> rows = m_fx->monthlyRows();
    QCOMPARE(report.rowCount, rows.size());
    qint64 total = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QList<PlacedCell> cells = rowCells(report, r);
        const qint64 cents = qRound64(rows.at(r).display.PAYE_ARENDI * 100);
        total += cents;
        QCOMPARE(cells.at(4).text, rows.at(r).display.TIME_TR);
        QCOMPARE(cells.at(5).text, payAmountText(cents));
        QVERIFY(cells.at(5).align & Qt::AlignRight);
    }
    // 101 in June: 2 100 + 1 633.33 + 0 + 1 600 = 5 333.33, rounded to 5 300.
    const int june101 = rowOf(report, u"2025-06"_s, u"101"_s, u"JOUR"_s);
    QCOMPARE(rowCells(report, june101).at(5).text, u"5 300.00  "_s);
    const auto sum = cellsWithText(report, payAmountText(total));
    QCOMPARE(sum.size(), 1);
    QCOMPARE(sum.first().second.ground, Blue);
    QVERIFY(sum.first().second.align & Qt::AlignRight);
    QCOMPARE(cellsWithText(report, u"T O T A L"_s).size(), 1);
    const QStringList texts = pageTexts(report, 0);
    QVERIFY(texts.contains(u"ETAT DE PAYE"_s));
    QVERIFY(texts.contains(u"RESPONSABLE RH"_s));
    QVERIFY(!texts.join(u'\n').contains(u"jour Feries"_s));
    QCOMPARE(report.table.totals.at(5).value.toDouble(), double(total) / 100);
}

void TestReportLayout::payAmountFormat_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << u"0.00  "_s;
    QTest::newRow("hundreds") << qint64(45'00) << u"45.00  "_s;
    QTest::newRow("thousands") << qint64(4'500'00) << u"4 500.00  "_s;
    QTest::newRow("cents") << qint64(1'234'567'89) << u"1 234 567.89  "_s;
    QTest::newRow("eighteen digits") << qint64(123'456'789'012'345'678) << u"1 234 567 890 123 456.78  "_s;
}

void TestReportLayout::payAmountFormat()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(payAmountText(cents), text);
}

void TestReportLayout::punchStatusListsTwoLinesPerDay()
{
    const ReportOutcome outcome = m_fx->punchStatus(u"103"_s, u"2025-06"_s);
    QVERIFY(outcome.report);
    const PreparedReport& report = *outcome.report;
    QCOMPARE(report.name, u"R_ETAT_POINTAGE"_s);
    QCOMPARE(report.table.headers, (QStringList{u"MOIS"_s, u"MATRICULE"_s, u"TIMING"_s, u"NOM & PRENOM"_s,
                                                u"JOUR"_s, u"ETAT"_s, u"DEBUT"_s, u"FIN"_s, u"ANOMALIE"_s}));
    QStringList lines;
    for (int r = 0; r < report.rowCount; ++r) {
        const QList<PlacedCell> cells = rowCells(report, r);
        lines << u"%1 %2 %3 %4 | %5 | %6"_s.arg(cells.at(4).text, cells.at(2).text, cells.at(5).text,
                                                cells.at(1).text, cells.at(6).text.left(10),
                                                cells.at(8).text);
    }
    QCOMPARE(lines,
             (QStringList{u"lundi 02/06/2025 Matin P 103 | 02/06/2025 | "_s,
                          u"lundi 02/06/2025 Soire P 103 | 02/06/2025 | "_s,
                          u"mardi 03/06/2025 Matin P 103 | 03/06/2025 | "_s,
                          u"mardi 03/06/2025 Soire A 103 | aucun poin | absent un jour ouvré sans congé"_s}));
    const QStringList texts = pageTexts(report, 0);
    QVERIFY(texts.contains(u"ETAT POINTAGE"_s));
    QVERIFY(texts.contains(u"ETABLISSEMENT :  Siège"_s));
    QVERIFY(texts.contains(u"RESPONSABLE RH"_s));
    QVERIFY(m_fx->punchStatus(u"103"_s, u"2025-07"_s).nothingToPrint());
}

void TestReportLayout::pagesCarryHeaderAndFooter_data()
{
    QTest::addColumn<bool>("pay");
    QTest::addColumn<bool>("late");
    QTest::addColumn<int>("rows");
    QTest::newRow("presence, late rows (taller)") << false << true << 90;
    QTest::newRow("presence, rows without lateness") << false << false << 150;
    QTest::newRow("pay") << true << false << 120;
}

void TestReportLayout::pagesCarryHeaderAndFooter()
{
    QFETCH(bool, pay);
    QFETCH(bool, late);
    QFETCH(int, rows);
    ReportRequest request;
    request.identity = m_fx->identity();
    const auto report =
        layoutMonthly(pay ? ReportKind::Pay : ReportKind::Presence, request, madeUpRows(rows, late));
    QVERIFY(report);
    const int pages = int(report->pages.size());
    QVERIFY(pages > 2);
    const double bottom = footerTop(*report);
    QSet<int> printed;
    for (int p = 0; p < pages; ++p) {
        const QStringList texts = pageTexts(*report, p);
        QCOMPARE(texts.count(u"Page %1/%2"_s.arg(p + 1).arg(pages)), 1);
        QCOMPARE(texts.count(u"NOM & PRENOM"_s), 1);
        QCOMPARE(texts.contains(u"SARL EXEMPLE"_s), p == 0);
        QCOMPARE(texts.contains(u"RESPONSABLE RH"_s), p == pages - 1);
        for (const PlacedCell& cell : report->pages.at(p).cells) {
            if (cell.row < 0)
                continue;
            printed.insert(cell.row);
            QVERIFY2(cell.rect.bottom() <= bottom + 1e-6,
                     qPrintable(u"row %1 crosses the footer"_s.arg(cell.row)));
        }
    }
    QCOMPARE(printed.size(), rows);
    if (late) // a late row grows to its turned text
        QVERIFY(rowCells(*report, 0).first().rect.height() > 30);
    // The outline finds every staff member's page.
    QCOMPARE(std::count_if(report->outline.cbegin(), report->outline.cend(),
                           [](const OutlineEntry& e) { return e.level == 0; }),
             rows);
    for (const OutlineEntry& entry : report->outline) {
        const QList<PlacedCell>& cells = report->pages.at(entry.page).cells;
        QVERIFY(std::any_of(cells.cbegin(), cells.cend(), [&entry](const PlacedCell& c) {
            return c.row >= 0 && qAbs(c.rect.top() - entry.y) < 1e-6;
        }));
    }
}

void TestReportLayout::cellsStayInsideTheMargins_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("presence") << int(ReportKind::Presence);
    QTest::newRow("pay") << int(ReportKind::Pay);
    QTest::newRow("punch status") << int(ReportKind::PunchStatus);
}

void TestReportLayout::cellsStayInsideTheMargins()
{
    QFETCH(int, kind);
    const ReportOutcome outcome = ReportKind(kind) == ReportKind::PunchStatus
                                      ? m_fx->punchStatus(u"101"_s, u"2025-06"_s)
                                      : m_fx->prepare(ReportKind(kind));
    QVERIFY(outcome.report);
    const PreparedReport& report = *outcome.report;
    // A4 landscape less 2.5 mm left and right, 5 mm top and bottom.
    QCOMPARE(report.pageSize, QSizeF(297 * PointsPerMm, 210 * PointsPerMm));
    const QRectF content(2.5 * PointsPerMm, 5 * PointsPerMm, 292 * PointsPerMm, 200 * PointsPerMm);
    for (const ReportPage& page : report.pages)
        for (const PlacedCell& cell : page.cells)
            QVERIFY2(content.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(cell.rect),
                     qPrintable(cell.fullText + u" outside the margins"_s));
    // The column header fills the width exactly.
    double right = 0;
    for (const PlacedCell& cell : report.pages.first().cells)
        if (cell.ground == Blue && cell.row < 0)
            right = qMax(right, cell.rect.right());
    QVERIFY(qAbs(right - content.right()) < 1e-6);
}

void TestReportLayout::longNamesEndWithAnEllipsis()
{
    QList<MonthlyResultRow> rows = madeUpRows(1, false);
    const QString name = u"EL HADJ ABDELKADER BENABDERRAHMANE Mohammed Amine Seddik Noureddine Abdelouahab"_s;
    rows[0].nomPrenom = name;
    ReportRequest request;
    request.identity = m_fx->identity();
    for (ReportKind kind : {ReportKind::Presence, ReportKind::Pay}) {
        const auto report = layoutMonthly(kind, request, rows);
        QVERIFY(report);
        const PlacedCell cell = rowCells(*report, 0).at(3);
        QCOMPARE(cell.fullText, name);
        if (kind == ReportKind::Presence)
            QVERIFY2(cell.text.endsWith(u'…') && cell.text.size() < name.size(), qPrintable(cell.text));
        QVERIFY(name.startsWith(cell.text.chopped(cell.text.endsWith(u'…') ? 1 : 0)));
        const TextMeasure measure(report->fonts);
        QVERIFY(measure.width(cell.font, cell.text) <= cell.rect.width() - 2 * CellPadding + 1e-6);
    }
}

void TestReportLayout::preparedReportFileReadsBack()
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QString error;
    QVERIFY(m_presence->save(buffer, &error));
    buffer.seek(0);
    const auto back = PreparedReport::load(buffer, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(back->name, m_presence->name);
    QCOMPARE(back->pages.size(), m_presence->pages.size());
    QCOMPARE(pageTexts(*back, 0), pageTexts(*m_presence, 0));
    QCOMPARE(back->images, m_presence->images);
    QCOMPARE(back->table.rows.size(), m_presence->table.rows.size());
    QCOMPARE(back->outline.size(), m_presence->outline.size());
    const PlacedCell& a = back->pages.first().cells.last();
    const PlacedCell& b = m_presence->pages.first().cells.last();
    QCOMPARE(a.rect, b.rect);
    QCOMPARE(a.origin, b.origin);
    QCOMPARE(a.ground, b.ground);
}

void TestReportLayout::damagedReportFileIsRefused_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("not a report") << 0 << QByteArray("PK\x03\x04 anything");
    QTest::newRow("cut after the head") << 20 << QByteArray();
    QTest::newRow("cut in the middle") << -2 << QByteArray();
    QTest::newRow("a huge count") << 14 << QByteArray("\x00\x00\x00\x01\xFF\xFF\xFF\xF0", 8);
}

void TestReportLayout::damagedReportFileIsRefused()
{
    QFETCH(int, keep);
    QFETCH(QByteArray, tail);
    QBuffer whole;
    whole.open(QIODevice::ReadWrite);
    QString error;
    QVERIFY(m_presence->save(whole, &error));
    QByteArray bytes = whole.data();
    bytes = (keep < 0 ? bytes.left(bytes.size() / -keep) : bytes.left(keep)) + tail;
    QBuffer damaged(&bytes);
    damaged.open(QIODevice::ReadOnly);
    QVERIFY(!PreparedReport::load(damaged, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(TestReportLayout)
#include "tst_report_layout.moc"
