#include "tests/reports/ReportFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace kova::test {

using namespace kova::reports;

QString goldenFolder()
{
    return qEnvironmentVariable("KOVA_TEST_DATA") + u"/report_june"_s;
}

QList<QStringList> readCsv(const QString& name)
{
    QFile file(goldenFolder() + u"/input/"_s + name);
    QList<QStringList> rows;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(1)) // the first line names the columns
        rows << line.split(u';');
    return rows;
}

bool ReportFixture::makeCompany()
{
    const QList<QStringList> staff = readCsv(u"staff.csv"_s);
    const QList<QStringList> punches = readCsv(u"punches.csv"_s);
    const QList<QStringList> schedules = readCsv(u"schedules.csv"_s);
    if (staff.isEmpty() || punches.isEmpty()) {
        qWarning("no input in %s", qPrintable(goldenFolder()));
        return false;
    }
    bool ok = exec(u"UPDATE IDENTITE SET ENTREPRISE = 'SARL EXEMPLE', LOGO = ?"_s, {logoPng()});
    for (const QStringList& s : schedules)
        ok = ok && exec(u"UPDATE TIMING SET WEEKDAY1 = ? WHERE NOM_TIMING = ?"_s, {s.value(1), s.value(0)});
    for (const QStringList& e : staff)
        ok = ok && exec(u"INSERT INTO EFFECTIF (MATRICULE, NOM, PRENOM, BLOQUE, TYPE_TIMING1, ETABLISSEMENT, "
                        "DEPARTEMENT, N_POINTEUS) VALUES (?, ?, ?, 0, ?, ?, ?, '1')"_s,
                        {e.value(0), e.value(1), e.value(2), e.value(3), e.value(4), e.value(5)});
    for (const QStringList& p : punches)
        ok = ok && addPunches(p.value(0), QDate::fromString(p.value(1), Qt::ISODate), p.value(2).split(u' '));
    return ok && compute();
}

ReportIdentity ReportFixture::identity() const
{
    return {u"SARL EXEMPLE"_s, logoPng()};
}

ReportOutcome ReportFixture::prepare(ReportKind kind, const ResultFilter& filter)
{
    ReportRequest request;
    request.kind = kind;
    request.identity = identity();
    request.filter = filter;
    return prepareReport(adb(), request);
}

ReportOutcome ReportFixture::punchStatus(const QString& matricule, const QString& mois)
{
    ReportRequest request;
    request.kind = ReportKind::PunchStatus;
    request.identity = identity();
    request.matricule = matricule;
    request.mois = mois;
    return prepareReport(adb(), request);
}

QByteArray logoPng()
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(QColor(0x1F, 0x3C, 0x78));
    QPainter painter(&image);
    painter.setBrush(QColor(0xF0, 0xA0, 0x20));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(20, 15, 70, 70));
    painter.fillRect(QRectF(105, 30, 80, 40), Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QList<PlacedCell> rowCells(const PreparedReport& report, int row)
{
    QList<PlacedCell> cells;
    for (const ReportPage& page : report.pages)
        for (const PlacedCell& cell : page.cells)
            if (cell.row == row)
                cells << cell;
    std::sort(cells.begin(), cells.end(),
              [](const PlacedCell& a, const PlacedCell& b) { return a.rect.left() < b.rect.left(); });
    return cells;
}

QList<std::pair<int, PlacedCell>> cellsWithText(const PreparedReport& report, const QString& text)
{
    QList<std::pair<int, PlacedCell>> found;
    for (int p = 0; p < report.pages.size(); ++p)
        for (const PlacedCell& cell : report.pages.at(p).cells)
            if (cell.text == text)
                found.append({p, cell});
    return found;
}

QStringList cellDump(const PreparedReport& report)
{
    QStringList lines;
    for (int p = 0; p < report.pages.size(); ++p)
        for (const PlacedCell& c : report.pages.at(p).cells)
            lines << u"p%1 %2 %3 %4 %5%6%7%8%9 | %10"_s.arg(p + 1)
                         .arg(c.rect.x(), 0, 'f', 1)
                         .arg(c.rect.y(), 0, 'f', 1)
                         .arg(c.rect.width(), 0, 'f', 1)
                         .arg(c.rect.height(), 0, 'f', 1)
                         .arg(c.ground.isValid() ? u" "_s + c.ground.name() : QString(),
                              c.frame ? u" frame"_s : QString(), c.turned ? u" turned"_s : QString(),
                              c.image >= 0 ? u" picture"_s : QString(), c.text);
    return lines;
}

QStringList pageTexts(const PreparedReport& report, int page)
{
    QStringList texts;
    for (const PlacedCell& cell : report.pages.value(page).cells)
        if (!cell.text.isEmpty())
            texts << cell.text;
    return texts;
}

QList<MonthlyResultRow> madeUpRows(int count, bool late)
{
    QList<MonthlyResultRow> rows;
    for (int i = 0; i < count; ++i) {
        MonthlyResultRow r;
        r.result.matricule = u"%1"_s.arg(1000 + i);
        r.result.mois = u"2025-06"_s;
        r.result.nomTiming = u"JOUR"_s;
        r.nomPrenom = u"NOM%1 Prenom"_s.arg(i);
        r.etablissement = u"Siège"_s;
        r.departement = u"Atelier"_s;
        for (int d = 0; d < 30; ++d)
            r.result.stateCodes[d] = u"P"_s;
        r.result.P = 30;
        r.result.T_M = 30;
        r.result.T_H = 240;
        r.result.PAYE = 60000 + i;
        if (late) {
            r.result.stateCodes[2] = u"R 00:20:00"_s;
            r.result.R = 1;
            r.result.P = 29;
            r.result.RETARD = 1.0 / 3.0;
        }
        r.display = monthlyDisplay(r.result);
        rows << r;
    }
    return rows;
}

} // namespace kova::test
