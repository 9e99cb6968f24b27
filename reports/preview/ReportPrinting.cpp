#include "reports/preview/ReportPrinting.h"

#include "reports/render/ReportPainter.h"

#include <QPainter>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace kova::reports {

void preparePrinter(QPrinter& printer, const PreparedReport& report)
{
    const QSizeF size = report.pageSize;
    const bool landscape = size.width() > size.height();
    printer.setPageSize(QPageSize(landscape ? size.transposed() : size, QPageSize::Point));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    printer.setDocName(report.title);
}

bool printReport(const PreparedReport& report, QPrinter& printer, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const int count = int(report.pages.size());
    if (count == 0)
        return fail(u"l'état n'a aucune page"_s);
    int first = 0;
    int last = count - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, last);
        last = qBound(first, printer.toPage() > 0 ? printer.toPage() - 1 : last, last);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(u"l'imprimante n'a pas accepté le travail"_s);
    ReportPainter pages(report);
    for (int p = first; p <= last; ++p) {
        if (p > first && !printer.newPage()) {
            painter.end();
            return fail(u"l'imprimante a refusé la page %1"_s.arg(p + 1));
        }
        const QRectF paper = printer.fullPage() ? printer.pageLayout().fullRectPixels(printer.resolution())
                                                : printer.pageLayout().paintRectPixels(printer.resolution());
        const double scale =
            qMin(paper.width() / report.pageSize.width(), paper.height() / report.pageSize.height());
        painter.resetTransform();
        painter.translate((paper.width() - report.pageSize.width() * scale) / 2,
                          (paper.height() - report.pageSize.height() * scale) / 2);
        painter.scale(scale, scale);
        pages.paintPage(painter, p);
    }
    if (!painter.end())
        return fail(u"l'impression n'a pas pu être terminée"_s);
    return true;
}

} // namespace kova::reports
