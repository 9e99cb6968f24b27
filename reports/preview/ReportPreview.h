#pragma once

#include "reports/core/PreparedReport.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QTreeWidget;

namespace kova {
class JobHost;
class Prompt;
} // namespace kova

namespace kova::reports {

class PageView;

// The preview window of a prepared report: pages at a zoom or fitted to the width,
// page navigation, printing through the system's dialogs, saving as PDF, export to XLSX,
// search across the pages, an outline by staff member, copy of the selected cells'
// text, and saving the prepared report to a file that it opens again. Not modal: the
// program shows it and goes on; tests drive it through the functions below.
class ReportPreview : public QMainWindow
{
    Q_OBJECT
public:
    ReportPreview(PreparedReport report, Prompt& prompt, JobHost* jobs = nullptr, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport& report() const { return m_report; }
    void setReport(PreparedReport report);

    // Zoom: a factor (1.0 = printed size), or fitted to the width or the whole page.
    enum class Fit
    {
        None,
        Width,
        Page
    };
    void setZoom(double zoom);
    void setFit(Fit fit);
    double zoom() const;
    Fit fit() const { return m_fit; }

    int pageCount() const { return int(m_report.pages.size()); }
    int currentPage() const { return m_currentPage; }
    void goToPage(int page, double y = 0);

    // Finds a text in every page (case ignored); returns the number of cells found and
    // shows the first. findNext/findPrevious move through them.
    int find(const QString& text);
    void findNext();
    void findPrevious();
    int currentFind() const { return m_findIndex; }

    void selectCells(int page, const QList<int>& cells);
    // The selected cells' texts: one line per printed line, cells separated by tabs.
    QString selectedText() const;
    void copySelection();

    // Shows the window inside its screen's free area, maximised when that area is
    // smaller than the window's size.
    void showOnScreen();
    // Puts the window back in front of the main window (after a dialog or a job).
    void bringToFront();

    QTreeWidget* outline() const { return m_outline; }
    PageView* pages() const { return m_view; }

    // The commands; each asks what it needs through the prompt service or the two
    // dialog functions below, and reports failures through the prompt service.
    bool print();
    bool pageSetup();
    bool exportPdf();
    bool exportXlsx();
    bool saveReport();
    bool openReport();

    // The system's print and page set-up dialogs; tests replace them.
    std::function<bool(QPrinter&)> askPrinter;
    std::function<bool(QPrinter&)> askPageSetup;
    QPrinter& printer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildOutline();
    void updatePageControls();
    void showFind();
    void applyFit();
    void trackScroll();
    // Runs file work as a job when the program gave a host, otherwise here.
    bool runFileJob(const QString& title, const std::function<bool(QString*)>& work, QString* error);
    // Asks for a file; a save dialog proposes the report's title and month.
    QString askFile(const QString& title, const QString& filter, const QString& suffix, bool save);

    PreparedReport m_report;
    Prompt& m_prompt;
    JobHost* m_jobs;
    std::unique_ptr<QPrinter> m_printer;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QTreeWidget* m_outline = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QLineEdit* m_findBox = nullptr;
    QLabel* m_findLabel = nullptr;
    Fit m_fit = Fit::Width;
    int m_currentPage = 0;
    QList<std::pair<int, int>> m_found; // page, cell
    int m_findIndex = -1;
};

} // namespace kova::reports
