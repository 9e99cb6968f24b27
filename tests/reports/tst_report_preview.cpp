#include "data/JobHost.h"
#include "reports/preview/PageView.h"
#include "reports/preview/PreviewPlacement.h"
#include "reports/preview/ReportPreview.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ScriptedPrompt.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace kova;
using namespace kova::reports;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// A presence report of 90 staff members with a late day each: several pages.
PreparedReport manyPages()
{
    ReportRequest request;
    request.identity = {u"SARL EXEMPLE"_s, logoPng()};
    return *layoutMonthly(ReportKind::Presence, request, madeUpRows(90, true));
}

QString pdfInfo(const QString& file)
{
    QProcess process;
    process.start(u"pdfinfo"_s, {file});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString& file)
{
    const QRegularExpressionMatch m = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(pdfInfo(file));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// What the prompt showed besides the file questions.
QStringList shownBesideFiles(const ScriptedPrompt& prompt)
{
    QStringList shown;
    for (const QString& line : prompt.shown)
        if (!line.startsWith(u"file: "_s) && !line.startsWith(u"save: "_s))
            shown << line;
    return shown;
}

// Records, for each thing shown, the window that owned the prompts at that moment.
class OwnedPrompt : public ScriptedPrompt
{
public:
    QList<QObject*> owners; // one per line of `shown`

    QObject* setOwner(QObject* window) override
    {
        QObject* previous = m_owner;
        m_owner = window;
        return previous;
    }
    void error(const QString& text, const QString& detail) override
    {
        ScriptedPrompt::error(text, detail);
        owners << m_owner;
    }
    QString saveFileNameProposing(const QString& title, const QString& filter,
                                  const QString& proposed) override
    {
        owners << m_owner;
        return ScriptedPrompt::saveFileNameProposing(title, filter, proposed);
    }

private:
    QObject* m_owner = nullptr;
};

// Runs file work at once, but first brings another window in front, as the program's
// progress window (a child of the main window) leaves the main window active.
class ActivatingJobHost : public JobHost
{
public:
    explicit ActivatingJobHost(QWidget* window) : m_window(window) {}
    bool run(const JobOptions&, const JobWork& work, QString*) override
    {
        m_window->raise();
        m_window->activateWindow();
        QApplication::processEvents();
        JobProgress progress;
        work({}, progress);
        return true;
    }
    bool isBusy() const override { return false; }

private:
    QWidget* m_window;
};

// A pay report of the given months (one staff member each).
PreparedReport payReportOf(const QStringList& months)
{
    QList<MonthlyResultRow> rows = madeUpRows(int(months.size()), false);
    for (int i = 0; i < rows.size(); ++i)
        rows[i].result.mois = months.at(i);
    ReportRequest request;
    return *layoutMonthly(ReportKind::Pay, request, rows);
}

} // namespace

// The preview window offscreen, driven through its commands with scripted answers.
class TestReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void zoomsAndFitsTheWidth();
    void navigatesThePages_data();
    void navigatesThePages();
    void findsTextAcrossPages_data();
    void findsTextAcrossPages();
    void outlineLeadsToEachStaffMember();
    void copiesTheSelectedCells();
    void dragSelectsTheCellsItCovers();
    void savesAndOpensAPreparedReport();
    void refusesAFileThatIsNoReport();
    void exportsPdfAndXlsx_data();
    void exportsPdfAndXlsx();
    void printsThroughThePrintDialog_data();
    void printsThroughThePrintDialog();
    void opensInsideTheAvailableArea_data();
    void opensInsideTheAvailableArea();
    void proposesTheTitleAndMonth_data();
    void proposesTheTitleAndMonth();
    void savesProposeTheNameOverThePreview_data();
    void savesProposeTheNameOverThePreview();
    void staysInFrontAfterAnExport_data();
    void staysInFrontAfterAnExport();
    void screenshot();

private:
    QAction* action(const QString& name) const;

    OwnedPrompt m_prompt;
    std::unique_ptr<ReportPreview> m_preview;
    QTemporaryDir m_dir;
};

void TestReportPreview::init()
{
    m_prompt = OwnedPrompt();
    m_preview = std::make_unique<ReportPreview>(manyPages(), m_prompt);
    m_preview->setAttribute(Qt::WA_DeleteOnClose, false);
    m_preview->resize(1200, 800);
    m_preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_preview.get()));
    QVERIFY(m_preview->pageCount() > 3);
}

void TestReportPreview::cleanup()
{
    m_preview.reset();
    QCOMPARE(m_prompt.unscripted, 0);
}

QAction* TestReportPreview::action(const QString& name) const
{
    auto* found = m_preview->findChild<QAction*>(name);
    if (!found)
        qWarning("no action %s", qPrintable(name));
    return found;
}

void TestReportPreview::zoomsAndFitsTheWidth()
{
    PageView* view = m_preview->pages();
    auto* scroll = m_preview->findChild<QScrollArea*>(u"Defilement"_s);
    // Opens fitted to the width: the page fills the view, less its margins.
    QCOMPARE(m_preview->fit(), ReportPreview::Fit::Width);
    const int free = scroll->viewport()->width() - view->pageRect(0).width();
    QVERIFY2(free >= 0 && free < 80, qPrintable(QString::number(free)));
    auto* zoom = m_preview->findChild<QComboBox*>(u"Zoom"_s);
    QCOMPARE(zoom->currentText(), u"Largeur de page"_s);
    // 200 %: twice the printed size.
    m_preview->setZoom(2.0);
    QCOMPARE(view->pageRect(0).width(),
             qRound(m_preview->report().pageSize.width() * 2.0 * view->logicalDpiX() / 72));
    QCOMPARE(zoom->currentText(), u"200 %"_s);
    action(u"B_Zoom_Plus"_s)->trigger();
    QCOMPARE(m_preview->zoom(), 2.5);
    m_preview->setFit(ReportPreview::Fit::Page);
    QVERIFY(view->pageRect(0).height() <= scroll->viewport()->height());
    // A resized window keeps the page fitted to the width.
    m_preview->setFit(ReportPreview::Fit::Width);
    m_preview->resize(900, 700);
    QApplication::processEvents();
    QVERIFY(scroll->viewport()->width() - view->pageRect(0).width() < 80);
}

void TestReportPreview::navigatesThePages_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("page"); // -1: the last
    QTest::newRow("last") << QStringList{u"B_Derniere"_s} << -1;
    QTest::newRow("last, then previous") << QStringList{u"B_Derniere"_s, u"B_Precedente"_s} << -2;
    QTest::newRow("next twice") << QStringList{u"B_Suivante"_s, u"B_Suivante"_s} << 2;
    QTest::newRow("last, then first") << QStringList{u"B_Derniere"_s, u"B_Premiere"_s} << 0;
    QTest::newRow("previous on the first") << QStringList{u"B_Precedente"_s} << 0;
}

void TestReportPreview::navigatesThePages()
{
    QFETCH(QStringList, actions);
    QFETCH(int, page);
    for (const QString& name : actions)
        action(name)->trigger();
    const int expected = page < 0 ? m_preview->pageCount() + page : page;
    QCOMPARE(m_preview->currentPage(), expected);
    auto* box = m_preview->findChild<QSpinBox*>(u"Page"_s);
    QCOMPARE(box->value(), expected + 1);
    // The page shown is at the top of the view.
    auto* scroll = m_preview->findChild<QScrollArea*>(u"Defilement"_s);
    const int top = scroll->verticalScrollBar()->value();
    QVERIFY(qAbs(m_preview->pages()->pageRect(expected).top() - top) <= 16 ||
            top == scroll->verticalScrollBar()->maximum());
    // Typing a page number goes there.
    box->setValue(2);
    QCOMPARE(m_preview->currentPage(), 1);
}

void TestReportPreview::findsTextAcrossPages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("found");
    QTest::addColumn<bool>("beyondTheFirstPage");
    QTest::newRow("one staff member, far down") << u"nom85 prenom"_s << 1 << true;
    QTest::newRow("every line's month") << u"2025-06"_s << 90 << false;
    QTest::newRow("late days and lateness, turned") << u"R 00:20:00"_s << 180 << false;
    QTest::newRow("case ignored") << u"nom & prenom"_s << -1 << false; // one header per page
    QTest::newRow("nothing") << u"absent du rapport"_s << 0 << false;
}

void TestReportPreview::findsTextAcrossPages()
{
    QFETCH(QString, text);
    QFETCH(int, found);
    QFETCH(bool, beyondTheFirstPage);
    if (found < 0)
        found = m_preview->pageCount();
    QCOMPARE(m_preview->find(text), found);
    auto* label = m_preview->findChild<QLabel*>(u"Trouves"_s);
    if (found == 0) {
        QCOMPARE(m_preview->currentFind(), -1);
        return;
    }
    QCOMPARE(label->text(), u" 1 / %1"_s.arg(found));
    QCOMPARE(m_preview->currentPage() > 0, beyondTheFirstPage);
    const int page = m_preview->currentPage();
    QVERIFY(!m_preview->pages()->marks().value(page).found.isEmpty());
    action(u"B_Suivant_Trouve"_s)->trigger();
    QCOMPARE(m_preview->currentFind(), found > 1 ? 1 : 0);
    action(u"B_Precedent_Trouve"_s)->trigger();
    action(u"B_Precedent_Trouve"_s)->trigger();
    QCOMPARE(m_preview->currentFind(), found - 1);
}

void TestReportPreview::outlineLeadsToEachStaffMember()
{
    QTreeWidget* tree = m_preview->outline();
    QCOMPARE(tree->topLevelItemCount(), 90);
    QTreeWidgetItem* last = tree->topLevelItem(89);
    QCOMPARE(last->text(0), u"NOM89 Prenom (1089)"_s);
    QCOMPARE(last->childCount(), 1);
    QCOMPARE(last->child(0)->text(0), u"2025-06 — JOUR"_s);
    tree->setCurrentItem(last);
    emit tree->itemClicked(last, 0);
    QCOMPARE(m_preview->currentPage(), m_preview->pageCount() - 1);
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    QCOMPARE(m_preview->currentPage(), 0);
}

void TestReportPreview::copiesTheSelectedCells()
{
    // The first detail row's four first cells and the header above them.
    const QList<PlacedCell>& cells = m_preview->report().pages.first().cells;
    QList<int> picked;
    const QStringList headers{u"MOIS"_s, u"MATRICULE"_s, u"TIMING"_s, u"NOM & PRENOM"_s};
    for (int i = 0; i < cells.size(); ++i)
        if ((cells.at(i).row == 0 && cells.at(i).rect.left() < 240) ||
            (cells.at(i).row == -1 && headers.contains(cells.at(i).text)))
            picked << i;
    m_preview->selectCells(0, picked);
    const QString expected = u"MOIS\tMATRICULE\tTIMING\tNOM & PRENOM\n2025-06\t1000\tJOUR\tNOM0 Prenom"_s;
    QCOMPARE(m_preview->selectedText(), expected);
    QApplication::clipboard()->clear();
    action(u"B_Copier"_s)->trigger();
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

void TestReportPreview::dragSelectsTheCellsItCovers()
{
    m_preview->setZoom(1.0);
    m_preview->goToPage(0);
    PageView* view = m_preview->pages();
    // From the middle of "MOIS" to the middle of "TIMING" in the column header.
    QPointF mois, timing;
    for (const PlacedCell& cell : m_preview->report().pages.first().cells) {
        if (cell.text == u"MOIS" && cell.row < 0)
            mois = cell.rect.center();
        if (cell.text == u"TIMING" && cell.row < 0)
            timing = cell.rect.center();
    }
    QTest::mousePress(view, Qt::LeftButton, {}, view->toWidget(0, mois));
    QTest::mouseMove(view, view->toWidget(0, timing));
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->toWidget(0, timing));
    QCOMPARE(m_preview->selectedText(), u"MOIS\tMATRICULE\tTIMING"_s);
    // A click on one cell selects it alone; Ctrl+click adds another.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->toWidget(0, timing));
    QCOMPARE(m_preview->selectedText(), u"TIMING"_s);
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, view->toWidget(0, mois));
    QCOMPARE(m_preview->selectedText(), u"MOIS\tTIMING"_s);
}

void TestReportPreview::savesAndOpensAPreparedReport()
{
    const QString file = m_dir.filePath(u"juin"_s);
    m_prompt.fileAnswers = {file};
    action(u"B_Enregistrer"_s)->trigger();
    QVERIFY(QFile::exists(file + u".kvetat"_s));
    const int pages = m_preview->pageCount();
    // Another report in the window, then the saved one opened again.
    ReportRequest request;
    m_preview->setReport(*layoutMonthly(ReportKind::Pay, request, madeUpRows(3, false)));
    QCOMPARE(m_preview->pageCount(), 1);
    m_prompt.fileAnswers = {file + u".kvetat"_s};
    action(u"B_Ouvrir"_s)->trigger();
    QCOMPARE(m_preview->pageCount(), pages);
    QCOMPARE(m_preview->report().name, u"R_RESULT"_s);
    QCOMPARE(m_preview->outline()->topLevelItemCount(), 90);
    QCOMPARE(m_preview->find(u"NOM42 Prenom"_s), 1);
    QVERIFY(shownBesideFiles(m_prompt).isEmpty());
}

void TestReportPreview::refusesAFileThatIsNoReport()
{
    const QString file = m_dir.filePath(u"autre.kvetat"_s);
    QFile other(file);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("%PDF-1.4 not a report");
    other.close();
    m_prompt.fileAnswers = {file};
    QVERIFY(!m_preview->openReport());
    const QStringList shown = shownBesideFiles(m_prompt);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(u"error: L'état autre.kvetat n'a pas pu être ouvert."_s),
             qPrintable(shown.first()));
    QCOMPARE(m_preview->report().name, u"R_RESULT"_s); // the report shown stays
}

void TestReportPreview::exportsPdfAndXlsx_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written"); // empty: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("pdf") << u"B_PDF"_s << u"etat"_s << u"etat.pdf"_s << QString();
    QTest::newRow("xlsx") << u"B_XLSX"_s << u"etat.xlsx"_s << u"etat.xlsx"_s << QString();
    QTest::newRow("pdf, unwritable") << u"B_PDF"_s << u"/nonexistent-folder/etat.pdf"_s << QString()
                                     << u"error: Le PDF n'a pas été enregistré."_s;
    QTest::newRow("xlsx, unwritable") << u"B_XLSX"_s << u"/nonexistent-folder/etat.xlsx"_s << QString()
                                      << u"error: Le classeur n'a pas été enregistré."_s;
}

void TestReportPreview::exportsPdfAndXlsx()
{
    QFETCH(QString, action);
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QString, message);
    m_prompt.fileAnswers = {answer.startsWith(u'/') ? answer : m_dir.filePath(answer)};
    this->action(action)->trigger();
    const QStringList shown = shownBesideFiles(m_prompt);
    if (written.isEmpty()) {
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(message), qPrintable(shown.first()));
        return;
    }
    QVERIFY(shown.isEmpty());
    const QString file = m_dir.filePath(written);
    QVERIFY(QFile::exists(file));
    if (written.endsWith(u".pdf"))
        QCOMPARE(pdfPages(file), m_preview->pageCount());
}

void TestReportPreview::printsThroughThePrintDialog_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<int>("pages"); // -1: all
    QTest::addColumn<QString>("size");
    QTest::newRow("every page") << 0 << 0 << false << -1 << u"842 x 595 pts (A4)"_s;
    QTest::newRow("pages 2 to 3") << 2 << 3 << false << 2 << u"842 x 595 pts (A4)"_s;
    QTest::newRow("portrait paper from the page set-up") << 1 << 1 << true << 1 << u"595 x 842 pts (A4)"_s;
}

void TestReportPreview::printsThroughThePrintDialog()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, portrait);
    QFETCH(int, pages);
    QFETCH(QString, size);
    const QString file = m_dir.filePath(u"imprime.pdf"_s);
    QFile::remove(file);
    m_preview->askPageSetup = [portrait](QPrinter& printer) {
        printer.setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
        return true;
    };
    // What the user sets in the system's dialog: the printer (here a PDF file) and the pages.
    m_preview->askPrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(from > 0 ? QPrinter::PageRange : QPrinter::AllPages);
        printer.setFromTo(from, to);
        return true;
    };
    action(u"B_Mise_En_Page"_s)->trigger();
    action(u"B_Imprimer"_s)->trigger();
    QVERIFY(shownBesideFiles(m_prompt).isEmpty());
    QCOMPARE(pdfPages(file), pages < 0 ? m_preview->pageCount() : pages);
    QVERIFY2(pdfInfo(file).contains(size), qPrintable(pdfInfo(file)));
    // A cancelled dialog prints nothing.
    m_preview->askPrinter = [](QPrinter&) { return false; };
    QVERIFY(!m_preview->print());
}

void TestReportPreview::opensInsideTheAvailableArea_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("1366 x 768 with a panel: maximised")
        << QRect(0, 0, 1366, 728) << true << QRect(0, 0, 1366, 728);
    QTest::newRow("wide but short: maximised") << QRect(0, 0, 2560, 840) << true << QRect(0, 0, 2560, 840);
    QTest::newRow("narrow but tall: maximised") << QRect(0, 0, 1024, 1280) << true << QRect(0, 0, 1024, 1280);
    QTest::newRow("1920 x 1080: centred") << QRect(0, 0, 1920, 1040) << false << QRect(360, 110, 1200, 820);
    QTest::newRow("second screen to the right: centred on it")
        << QRect(1920, 30, 1920, 1050) << false << QRect(2280, 145, 1200, 820);
}

void TestReportPreview::opensInsideTheAvailableArea()
{
    QFETCH(QRect, available);
    QFETCH(bool, maximised);
    QFETCH(QRect, geometry);
    const PreviewPlacement placement = previewPlacement(available);
    QCOMPARE(placement.maximised, maximised);
    QCOMPARE(placement.geometry, geometry);
    QVERIFY(available.contains(placement.geometry));
}

void TestReportPreview::proposesTheTitleAndMonth_data()
{
    QTest::addColumn<QStringList>("months");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("one month, PDF") << QStringList{u"2026-12"_s, u"2026-12"_s} << u"pdf"_s
                                    << u"ETAT DE PAYE 2026-12.pdf"_s;
    QTest::newRow("one month, XLSX") << QStringList{u"2026-12"_s} << u"xlsx"_s
                                     << u"ETAT DE PAYE 2026-12.xlsx"_s;
    QTest::newRow("several months: the first and the last")
        << QStringList{u"2026-12"_s, u"2026-10"_s, u"2026-11"_s} << u"pdf"_s
        << u"ETAT DE PAYE 2026-10 à 2026-12.pdf"_s;
    QTest::newRow("no month on the rows: the title")
        << QStringList{QString()} << u"kvetat"_s << u"ETAT DE PAYE.kvetat"_s;
}

void TestReportPreview::proposesTheTitleAndMonth()
{
    QFETCH(QStringList, months);
    QFETCH(QString, suffix);
    QFETCH(QString, proposed);
    QCOMPARE(proposedFileName(payReportOf(months), suffix), proposed);
}

void TestReportPreview::savesProposeTheNameOverThePreview_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("question");
    QTest::newRow("pdf") << u"B_PDF"_s
                         << u"save: Enregistrer en PDF | PDF (*.pdf) | ETAT DE PAYE 2026-12.pdf"_s;
    QTest::newRow("xlsx")
        << u"B_XLSX"_s << u"save: Exporter en XLSX | Classeur Excel (*.xlsx) | ETAT DE PAYE 2026-12.xlsx"_s;
    QTest::newRow("prepared report") << u"B_Enregistrer"_s
                                     << u"save: Enregistrer l'état | %1 | ETAT DE PAYE 2026-12.kvetat"_s.arg(
                                            preparedReportFilter());
}

void TestReportPreview::savesProposeTheNameOverThePreview()
{
    QFETCH(QString, action);
    QFETCH(QString, question);
    m_preview->setReport(payReportOf({u"2026-12"_s}));
    // Cancelled, then refused: both the question and the failure belong to the preview.
    m_prompt.fileAnswers = {QString(), u"/nonexistent-folder/etat"_s};
    this->action(action)->trigger();
    this->action(action)->trigger();
    QCOMPARE(m_prompt.shown.size(), 3);
    QCOMPARE(m_prompt.shown.at(0), question);
    QCOMPARE(m_prompt.shown.at(1), question);
    QVERIFY2(m_prompt.shown.at(2).startsWith(u"error: "_s), qPrintable(m_prompt.shown.at(2)));
    QCOMPARE(m_prompt.owners, (QList<QObject*>{m_preview.get(), m_preview.get(), m_preview.get()}));
}

void TestReportPreview::staysInFrontAfterAnExport_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::newRow("pdf") << u"B_PDF"_s << u"etat.pdf"_s;
    QTest::newRow("xlsx") << u"B_XLSX"_s << u"etat.xlsx"_s;
}

void TestReportPreview::staysInFrontAfterAnExport()
{
    QFETCH(QString, action);
    QFETCH(QString, file);
    // The preview as the program opens it: a window of its own over the main window.
    QWidget main;
    main.resize(1000, 700);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    ActivatingJobHost jobs(&main);
    auto* preview = new ReportPreview(payReportOf({u"2026-12"_s}), m_prompt, &jobs, &main);
    preview->setWindowFlag(Qt::Window);
    preview->showOnScreen();
    QApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), preview);
    // Maximised on a screen smaller than its size (the offscreen one is 800 x 800).
    const PreviewPlacement expected = previewPlacement(preview->screen()->availableGeometry());
    QCOMPARE(preview->isMaximized(), expected.maximised);
    if (!expected.maximised)
        QCOMPARE(preview->geometry(), expected.geometry);
    m_prompt.fileAnswers = {m_dir.filePath(file)};
    preview->findChild<QAction*>(action)->trigger();
    QVERIFY(QFile::exists(m_dir.filePath(file)));
    // Activation reaches the windows through the event queue.
    QApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), preview);
    if (action == u"B_PDF") {
        const QString dir = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
        QDir().mkpath(dir);
        QVERIFY(preview->screen()->grabWindow(0).save(dir + u"/report-preview-after-export.png"_s));
    }
}

void TestReportPreview::screenshot()
{
    const QString dir = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
    QDir().mkpath(dir);
    m_preview->resize(1280, 820);
    m_preview->find(u"NOM7 Prenom"_s);
    QApplication::processEvents();
    QVERIFY(m_preview->grab().save(dir + u"/report-preview.png"_s));
    QVERIFY(renderPage(m_preview->report(), 0, 150).save(dir + u"/report-presence-page1.png"_s));
}

QTEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
