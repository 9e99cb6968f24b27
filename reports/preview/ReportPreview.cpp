#include "reports/preview/ReportPreview.h"

#include "data/JobHost.h"
#include "platform/Prompt.h"
#include "reports/core/XlsxExport.h"
#include "reports/preview/PageView.h"
#include "reports/preview/PreviewPlacement.h"
#include "reports/preview/ReportPrinting.h"
#include "reports/render/ReportPainter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace kova::reports {

namespace {

constexpr double ZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr int FitWidthItem = -1;
constexpr int FitPageItem = -2;

QString zoomText(double zoom)
{
    return u"%1 %"_s.arg(qRound(zoom * 100));
}

} // namespace

ReportPreview::ReportPreview(PreparedReport report, Prompt& prompt, JobHost* jobs, QWidget* parent)
    : QMainWindow(parent), m_prompt(prompt), m_jobs(jobs)
{
    setObjectName(u"F_Apercu"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(PreviewPreferredSize);

    m_view = new PageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"Defilement"_s);
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignHCenter);
    setCentralWidget(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportPreview::trackScroll);
    m_scroll->viewport()->installEventFilter(this);

    m_outline = new QTreeWidget(this);
    m_outline->setObjectName(u"Plan"_s);
    m_outline->setHeaderHidden(true);
    auto* dock = new QDockWidget(u"Plan"_s, this);
    dock->setObjectName(u"Plan_Dock"_s);
    dock->setWidget(m_outline);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    connect(m_outline, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        goToPage(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toDouble());
    });
    connect(m_outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        goToPage(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toDouble());
    });

    askPrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, pageCount());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        return dialog.exec() == QDialog::Accepted;
    };
    askPageSetup = [this](QPrinter& printer) {
        return QPageSetupDialog(&printer, this).exec() == QDialog::Accepted;
    };

    buildActions();
    setReport(std::move(report));
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildActions()
{
    QStyle* st = style();
    QToolBar* bar = addToolBar(u"Aperçu"_s);
    bar->setObjectName(u"Barre_Apercu"_s);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto action = [this, &bar](const QString& name, const QString& text, const QIcon& icon, auto slot,
                               const QKeySequence& keys = {}) {
        auto* a = new QAction(icon, text, this);
        a->setObjectName(name);
        if (!keys.isEmpty())
            a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        bar->addAction(a);
        return a;
    };
    action(
        u"B_Imprimer"_s, u"Imprimer"_s, st->standardIcon(QStyle::SP_DialogOkButton), [this] { print(); },
        QKeySequence::Print);
    action(u"B_Mise_En_Page"_s, u"Mise en page"_s, st->standardIcon(QStyle::SP_FileDialogDetailedView),
           [this] { pageSetup(); });
    bar->addSeparator();
    action(
        u"B_Ouvrir"_s, u"Ouvrir"_s, st->standardIcon(QStyle::SP_DialogOpenButton), [this] { openReport(); },
        QKeySequence::Open);
    action(
        u"B_Enregistrer"_s, u"Enregistrer"_s, st->standardIcon(QStyle::SP_DialogSaveButton),
        [this] { saveReport(); }, QKeySequence::Save);
    action(u"B_PDF"_s, u"PDF"_s, st->standardIcon(QStyle::SP_FileIcon), [this] { exportPdf(); });
    action(u"B_XLSX"_s, u"XLSX"_s, st->standardIcon(QStyle::SP_FileDialogListView), [this] { exportXlsx(); });
    action(
        u"B_Copier"_s, u"Copier"_s, st->standardIcon(QStyle::SP_FileLinkIcon), [this] { copySelection(); },
        QKeySequence::Copy);
    // Zoom, pages and search on a second line.
    addToolBarBreak();
    bar = addToolBar(u"Affichage"_s);
    bar->setObjectName(u"Barre_Affichage"_s);
    bar->setMovable(false);

    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(u"Zoom"_s);
    for (double z : ZoomSteps)
        m_zoomBox->addItem(zoomText(z), z);
    m_zoomBox->addItem(u"Largeur de page"_s, FitWidthItem);
    m_zoomBox->addItem(u"Page entière"_s, FitPageItem);
    m_zoomBox->setEditable(true);
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    m_zoomBox->setMinimumContentsLength(14);
    bar->addWidget(m_zoomBox);
    connect(m_zoomBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        QString typed = m_zoomBox->currentText();
        typed.remove(QLatin1Char('%'));
        bool ok = false;
        const double percent = typed.trimmed().toDouble(&ok);
        if (ok && percent > 0)
            setZoom(percent / 100.0);
    });
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        const double value = m_zoomBox->itemData(index).toDouble();
        if (value == FitWidthItem)
            setFit(Fit::Width);
        else if (value == FitPageItem)
            setFit(Fit::Page);
        else
            setZoom(value);
    });
    action(
        u"B_Zoom_Moins"_s, u"-"_s, QIcon(), [this] { setZoom(zoom() / 1.25); }, QKeySequence::ZoomOut);
    action(
        u"B_Zoom_Plus"_s, u"+"_s, QIcon(), [this] { setZoom(zoom() * 1.25); }, QKeySequence::ZoomIn);
    bar->addSeparator();

    action(u"B_Premiere"_s, QString(), st->standardIcon(QStyle::SP_MediaSkipBackward),
           [this] { goToPage(0); });
    action(
        u"B_Precedente"_s, QString(), st->standardIcon(QStyle::SP_MediaSeekBackward),
        [this] { goToPage(m_currentPage - 1); }, QKeySequence(Qt::Key_PageUp));
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(u"Page"_s);
    m_pageBox->setKeyboardTracking(false);
    bar->addWidget(m_pageBox);
    m_pageCountLabel = new QLabel(bar);
    bar->addWidget(m_pageCountLabel);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != m_currentPage)
            goToPage(page - 1);
    });
    action(
        u"B_Suivante"_s, QString(), st->standardIcon(QStyle::SP_MediaSeekForward),
        [this] { goToPage(m_currentPage + 1); }, QKeySequence(Qt::Key_PageDown));
    action(u"B_Derniere"_s, QString(), st->standardIcon(QStyle::SP_MediaSkipForward),
           [this] { goToPage(pageCount() - 1); });
    bar->addSeparator();

    m_findBox = new QLineEdit(bar);
    m_findBox->setObjectName(u"Rechercher"_s);
    m_findBox->setPlaceholderText(u"Rechercher"_s);
    m_findBox->setClearButtonEnabled(true);
    m_findBox->setMinimumWidth(200);
    m_findBox->setMaximumWidth(280);
    bar->addWidget(m_findBox);
    connect(m_findBox, &QLineEdit::returnPressed, this, [this] {
        if (!m_found.isEmpty() && m_findBox->isModified() == false)
            findNext();
        else
            find(m_findBox->text());
        m_findBox->setModified(false);
    });
    action(
        u"B_Precedent_Trouve"_s, QString(), st->standardIcon(QStyle::SP_ArrowUp), [this] { findPrevious(); },
        QKeySequence::FindPrevious);
    action(
        u"B_Suivant_Trouve"_s, QString(), st->standardIcon(QStyle::SP_ArrowDown), [this] { findNext(); },
        QKeySequence::FindNext);
    m_findLabel = new QLabel(bar);
    m_findLabel->setObjectName(u"Trouves"_s);
    bar->addWidget(m_findLabel);
}

void ReportPreview::setReport(PreparedReport report)
{
    m_report = std::move(report);
    setWindowTitle(u"Aperçu - %1"_s.arg(m_report.title));
    m_found.clear();
    m_findIndex = -1;
    m_findLabel->clear();
    m_view->setReport(&m_report);
    preparePrinter(printer(), m_report);
    buildOutline();
    applyFit();
    m_currentPage = 0;
    updatePageControls();
    statusBar()->showMessage(u"%1 ligne(s), %2 page(s)"_s.arg(m_report.rowCount).arg(pageCount()));
}

void ReportPreview::buildOutline()
{
    m_outline->clear();
    QTreeWidgetItem* staff = nullptr;
    for (const OutlineEntry& entry : std::as_const(m_report.outline)) {
        QTreeWidgetItem* item =
            entry.level == 0 || !staff ? new QTreeWidgetItem(m_outline) : new QTreeWidgetItem(staff);
        if (entry.level == 0)
            staff = item;
        item->setText(0, entry.text);
        item->setData(0, Qt::UserRole, entry.page);
        item->setData(0, Qt::UserRole + 1, entry.y);
        item->setToolTip(0, u"Page %1"_s.arg(entry.page + 1));
    }
}

QPrinter& ReportPreview::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

double ReportPreview::zoom() const
{
    return m_view->zoom();
}

void ReportPreview::setZoom(double zoom)
{
    m_fit = Fit::None;
    m_view->setZoom(zoom);
    const int item = m_zoomBox->findData(zoom);
    if (item >= 0)
        m_zoomBox->setCurrentIndex(item);
    m_zoomBox->setEditText(zoomText(m_view->zoom()));
    goToPage(m_currentPage);
}

void ReportPreview::setFit(Fit fit)
{
    m_fit = fit;
    applyFit();
    goToPage(m_currentPage);
}

void ReportPreview::applyFit()
{
    if (m_fit == Fit::None)
        return;
    const QSize viewport = m_scroll->viewport()->size();
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    m_view->setZoom(m_fit == Fit::Width ? m_view->zoomToFit(viewport.width() - scrollBar)
                                        : m_view->zoomToFit(viewport));
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(m_fit == Fit::Width ? FitWidthItem : FitPageItem));
    m_zoomBox->setEditText(m_zoomBox->currentText());
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // A fitted zoom follows the view's size.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        applyFit();
    return QMainWindow::eventFilter(watched, event);
}

void ReportPreview::goToPage(int page, double y)
{
    if (pageCount() == 0)
        return;
    page = qBound(0, page, pageCount() - 1);
    const QPoint target = m_view->toWidget(page, QPointF(0, y));
    m_scroll->verticalScrollBar()->setValue(target.y() - (y > 0 ? 24 : 16));
    m_currentPage = page;
    updatePageControls();
}

void ReportPreview::trackScroll()
{
    const int top = m_scroll->verticalScrollBar()->value() + m_scroll->viewport()->height() / 3;
    for (int page = 0; page < pageCount(); ++page) {
        if (m_view->pageRect(page).bottom() >= top) {
            if (page != m_currentPage) {
                m_currentPage = page;
                updatePageControls();
            }
            return;
        }
    }
}

void ReportPreview::updatePageControls()
{
    const QSignalBlocker blocker(m_pageBox);
    m_pageBox->setRange(pageCount() > 0 ? 1 : 0, pageCount());
    m_pageBox->setValue(m_currentPage + 1);
    m_pageCountLabel->setText(u" / %1 "_s.arg(pageCount()));
}

int ReportPreview::find(const QString& text)
{
    m_found.clear();
    m_findIndex = -1;
    const QString wanted = text.trimmed();
    if (!wanted.isEmpty())
        for (int p = 0; p < pageCount(); ++p) {
            const QList<PlacedCell>& cells = m_report.pages.at(p).cells;
            for (int c = 0; c < cells.size(); ++c)
                if (cells.at(c).fullText.contains(wanted, Qt::CaseInsensitive))
                    m_found.append({p, c});
        }
    if (!m_found.isEmpty())
        m_findIndex = 0;
    showFind();
    return int(m_found.size());
}

void ReportPreview::findNext()
{
    if (m_found.isEmpty())
        return;
    m_findIndex = (m_findIndex + 1) % int(m_found.size());
    showFind();
}

void ReportPreview::findPrevious()
{
    if (m_found.isEmpty())
        return;
    m_findIndex = (m_findIndex + int(m_found.size()) - 1) % int(m_found.size());
    showFind();
}

void ReportPreview::showFind()
{
    QHash<int, PageMarks> marks = m_view->marks();
    for (PageMarks& m : marks) {
        m.found.clear();
        m.current = -1;
    }
    for (const auto& [page, cell] : std::as_const(m_found))
        marks[page].found.insert(cell);
    if (m_findIndex >= 0) {
        const auto [page, cell] = m_found.at(m_findIndex);
        marks[page].current = cell;
        const QRectF rect = m_report.pages.at(page).cells.at(cell).rect;
        goToPage(page, rect.top());
        const QPoint at = m_view->toWidget(page, rect.center());
        m_scroll->ensureVisible(at.x(), at.y(), 80, 40);
    }
    m_view->setMarks(marks);
    m_findLabel->setText(m_found.isEmpty() ? (m_findBox->text().isEmpty() ? QString() : u" Introuvable"_s)
                                           : u" %1 / %2"_s.arg(m_findIndex + 1).arg(m_found.size()));
}

void ReportPreview::selectCells(int page, const QList<int>& cells)
{
    m_view->selectCells(page, cells);
}

QString ReportPreview::selectedText() const
{
    struct Picked
    {
        int page;
        double top;
        double left;
        QString text;
    };
    QList<Picked> picked;
    const QHash<int, PageMarks>& marks = m_view->marks();
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        for (int cell : it->selected) {
            const PlacedCell& c = m_report.pages.at(it.key()).cells.at(cell);
            picked.append({it.key(), c.rect.top(), c.rect.left(), c.fullText});
        }
    std::sort(picked.begin(), picked.end(), [](const Picked& a, const Picked& b) {
        if (a.page != b.page)
            return a.page < b.page;
        if (qAbs(a.top - b.top) > 0.5)
            return a.top < b.top;
        return a.left < b.left;
    });
    QString text;
    for (int i = 0; i < picked.size(); ++i) {
        if (i > 0) {
            const bool sameLine = picked.at(i).page == picked.at(i - 1).page &&
                                  qAbs(picked.at(i).top - picked.at(i - 1).top) <= 0.5;
            text += sameLine ? QLatin1Char('\t') : QLatin1Char('\n');
        }
        text += picked.at(i).text;
    }
    return text;
}

void ReportPreview::copySelection()
{
    const QString text = selectedText();
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
    statusBar()->showMessage(u"Texte copié"_s, 4000);
}

void ReportPreview::showOnScreen()
{
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    const PreviewPlacement placement = previewPlacement(where ? where->availableGeometry() : QRect());
    // The geometry first: it holds until the window manager maximises, or without one.
    setGeometry(placement.geometry);
    if (placement.maximised)
        showMaximized();
    else
        show();
    bringToFront();
}

void ReportPreview::bringToFront()
{
    raise();
    activateWindow();
}

QString ReportPreview::askFile(const QString& title, const QString& filter, const QString& suffix, bool save)
{
    QString file = save ? m_prompt.saveFileNameProposing(title, filter, proposedFileName(m_report, suffix))
                        : m_prompt.openFileName(title, filter);
    bringToFront();
    if (save && !file.isEmpty() && QFileInfo(file).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        file += QLatin1Char('.') + suffix;
    return file;
}

bool ReportPreview::runFileJob(const QString& title, const std::function<bool(QString*)>& work,
                               QString* error)
{
    if (!m_jobs)
        return work(error);
    bool done = false;
    JobOptions options;
    options.title = title;
    options.needsDatabase = false;
    QString runError;
    const bool ran = m_jobs->run(
        options, [&](const DbRef&, JobProgress&) { done = work(error); }, &runError);
    if (!ran && error)
        *error = runError;
    return ran && done;
}

bool ReportPreview::print()
{
    PromptOwner owner(m_prompt, this);
    QPrinter& target = printer();
    if (!askPrinter || !askPrinter(target))
        return false;
    QString error;
    if (!printReport(m_report, target, &error)) {
        m_prompt.error(u"L'impression n'a pas abouti."_s, error);
        return false;
    }
    statusBar()->showMessage(u"Envoyé à l'imprimante"_s, 6000);
    return true;
}

bool ReportPreview::pageSetup()
{
    return askPageSetup && askPageSetup(printer());
}

bool ReportPreview::exportPdf()
{
    PromptOwner owner(m_prompt, this);
    const QString file = askFile(u"Enregistrer en PDF"_s, u"PDF (*.pdf)"_s, u"pdf"_s, true);
    if (file.isEmpty())
        return false;
    QString error;
    const PreparedReport& report = m_report;
    if (!runFileJob(
            u"Enregistrement du PDF"_s, [&](QString* e) { return writePdf(report, file, e); }, &error)) {
        bringToFront();
        m_prompt.error(u"Le PDF n'a pas été enregistré."_s, error);
        return false;
    }
    bringToFront();
    statusBar()->showMessage(u"PDF enregistré : %1"_s.arg(file), 8000);
    return true;
}

bool ReportPreview::exportXlsx()
{
    PromptOwner owner(m_prompt, this);
    const QString file = askFile(u"Exporter en XLSX"_s, u"Classeur Excel (*.xlsx)"_s, u"xlsx"_s, true);
    if (file.isEmpty())
        return false;
    QString error;
    const PreparedReport& report = m_report;
    if (!runFileJob(
            u"Export XLSX"_s, [&](QString* e) { return reports::exportXlsx(report, file, e); }, &error)) {
        bringToFront();
        m_prompt.error(u"Le classeur n'a pas été enregistré."_s, error);
        return false;
    }
    bringToFront();
    statusBar()->showMessage(u"Classeur enregistré : %1"_s.arg(file), 8000);
    return true;
}

bool ReportPreview::saveReport()
{
    PromptOwner owner(m_prompt, this);
    const QString file = askFile(u"Enregistrer l'état"_s, preparedReportFilter(), u"kvetat"_s, true);
    if (file.isEmpty())
        return false;
    QSaveFile target(file);
    QString error;
    if (!target.open(QIODevice::WriteOnly) || !m_report.save(target, &error) || !target.commit()) {
        m_prompt.error(u"L'état n'a pas été enregistré."_s, error.isEmpty() ? target.errorString() : error);
        return false;
    }
    statusBar()->showMessage(u"État enregistré : %1"_s.arg(file), 8000);
    return true;
}

bool ReportPreview::openReport()
{
    PromptOwner owner(m_prompt, this);
    const QString file = askFile(u"Ouvrir un état"_s, preparedReportFilter(), u"kvetat"_s, false);
    if (file.isEmpty())
        return false;
    QFile source(file);
    QString error;
    std::optional<PreparedReport> loaded;
    if (source.open(QIODevice::ReadOnly))
        loaded = PreparedReport::load(source, &error);
    else
        error = source.errorString();
    if (!loaded) {
        m_prompt.error(u"L'état %1 n'a pas pu être ouvert."_s.arg(QFileInfo(file).fileName()), error);
        return false;
    }
    setReport(std::move(*loaded));
    return true;
}

} // namespace kova::reports
