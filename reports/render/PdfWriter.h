#pragma once

#include "reports/core/PreparedReport.h"
#include "reports/render/PdfDocument.h"
#include "reports/render/PdfFont.h"
#include "reports/render/TextShaper.h"

#include <QHash>

#include <memory>
#include <vector>

class QImage;

namespace kova::reports {

struct PagePlan;

// Writes a prepared report as a PDF, page after page: each page's plan as few drawing
// commands (one text object a page, glyphs placed by runs), the report's fonts embedded
// once for all pages, pictures as images. Nothing but the device sees a page before it
// is written; `finish` makes the file whole.
class PdfWriter
{
public:
    PdfWriter(const PreparedReport& report, QIODevice& device);
    ~PdfWriter();

    bool begin();
    bool writePage(int page);
    bool finish();

private:
    QByteArray content(const PagePlan& plan);
    void appendTexts(QByteArray& out, const PagePlan& plan);
    void appendGlyphPaths(QByteArray& out, const PagePlan& plan);
    // The resource name of a picture, written on its first use; empty when unreadable.
    QByteArray imageName(int image);
    int writeImage(const QImage& image);
    // The PDF font of a drawing font; -1 when it is drawn as paths.
    int fontOf(int drawingFont);

    const PreparedReport& m_report;
    QIODevice& m_device;
    pdf::Document m_document;
    TextShaper m_shaper;
    std::vector<std::unique_ptr<pdf::Font>> m_fonts;
    QList<QByteArray> m_fontKeys; // by PDF font
    QList<int> m_fontObjects;     // by PDF font, 0 when not embedded
    QList<int> m_fontOfDrawing;   // by drawing font
    QHash<int, int> m_images;     // picture -> object, 0 when unreadable
    QList<int> m_pages;
    int m_catalog = 0;
    int m_pageTree = 0;
    int m_resources = 0;
    int m_info = 0;
    QByteArray m_mediaBox;
};

} // namespace kova::reports
