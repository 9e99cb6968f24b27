#pragma once

#include "reports/core/PreparedReport.h"
#include "reports/render/PdfDocument.h"
#include "reports/render/PdfFont.h"
#include "reports/render/TextShaper.h"

#include <QHash>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QImage;

namespace kova::reports {

struct PagePlan;

// Writes a prepared report as a PDF, page after page: each page's plan as few drawing
// commands (one text object a page, glyphs placed by runs), the report's fonts embedded
// once for all pages, pictures as images. Nothing but the device sees a page before it
// is written; `finish` makes the file whole. The texts are shaped and the fonts and
// pictures settled in `begin`, so that pages are planned, drawn and compressed on a few
// threads ahead of the one that writes them in order.
class PdfWriter
{
public:
    PdfWriter(const PreparedReport& report, QIODevice& device);
    ~PdfWriter();

    bool begin();
    bool writePage(int page);
    bool finish();

private:
    // A glyph a page draws, to be marked used in its PDF font.
    struct GlyphUse
    {
        int font = 0; // PDF font
        quint32 glyph = 0;
        int drawingFont = 0;
    };
    // A page drawn and compressed, waiting to be written.
    struct PageOut
    {
        QByteArray packed;
        QList<GlyphUse> uses;
        bool ready = false;
    };

    // What a page draws, compressed: reads the report, the shaper and the settled fonts
    // and pictures only, so any thread may run it.
    PageOut drawPage(int page) const;
    QByteArray content(const PagePlan& plan, QList<GlyphUse>& uses) const;
    void appendTexts(QByteArray& out, const PagePlan& plan, QList<GlyphUse>& uses) const;
    void appendGlyphPaths(QByteArray& out, const PagePlan& plan) const;
    // The resource name of a settled picture; empty when unreadable.
    QByteArray imageName(int image) const;
    // Writes the picture on its first use.
    void settleImage(int image);
    int writeImage(const QImage& image);
    // The PDF font of a drawing font, settled on its first use; -1 when drawn as paths.
    int settleFont(int drawingFont);
    int fontOf(int drawingFont) const;
    void drawAhead(int first, int step);

    const PreparedReport& m_report;
    QIODevice& m_device;
    pdf::Document m_document;
    TextShaper m_shaper;
    std::vector<std::unique_ptr<pdf::Font>> m_fonts;
    QList<QByteArray> m_fontKeys; // by PDF font
    QList<int> m_fontObjects;     // by PDF font, 0 when not embedded
    QList<int> m_fontOfDrawing;   // by drawing font
    QList<double> m_fontSizes;    // by drawing font, in units
    QHash<int, int> m_images;     // picture -> object, 0 when unreadable
    QList<int> m_pages;
    int m_catalog = 0;
    int m_pageTree = 0;
    int m_resources = 0;
    int m_info = 0;
    QByteArray m_mediaBox;
    // Pages drawn ahead on threads of their own, when every font is embedded (a font
    // drawn as paths needs its font object, which stays on this thread).
    std::vector<PageOut> m_drawn;
    std::vector<std::thread> m_drawers;
    std::mutex m_mutex;
    std::condition_variable m_pageReady;
    std::atomic<bool> m_stop{false};
};

} // namespace kova::reports
