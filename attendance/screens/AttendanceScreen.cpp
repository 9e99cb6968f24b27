#include "attendance/screens/AttendanceScreen.h"

#include "attendance/DownloadRange.h"
#include "attendance/screens/AnomaliesPage.h"
#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/DayExplanationPanel.h"
#include "data/TData1.h"
#include "devices/DeviceSettings.h"
#include "ui/DateField.h"
#include "ui/GridStyles.h"
#include "ui/list/GridFooter.h"
#include "ui/list/GridLook.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString BarStyle =
    u"QToolButton { font-size: 14px; padding: 4px 10px; color: #1B2F5E; }"
    " QToolButton:hover { background: #DCE6FF; border-radius: 4px; }"
    " QToolButton:disabled { color: #8A96B4; }"
    " QLabel { font-size: 14px; color: #1B2F5E; }"
    " QLabel#Title { font-size: 17px; font-weight: bold; padding-right: 18px; }"
    " QDateEdit, QLineEdit { font-size: 14px; padding: 3px 6px; border: 1px solid #9FB3E0;"
    " border-radius: 3px; background: white; }"_s;

QWidget* bar(QWidget* parent, const QString& name, const GridStyles& styles, QHBoxLayout** layout)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    applyPanelStyle(panel, styles);
    panel->setStyleSheet(BarStyle);
    *layout = new QHBoxLayout(panel);
    (*layout)->setContentsMargins(10, 6, 10, 6);
    (*layout)->setSpacing(6);
    return panel;
}

QLabel* title(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"Title"_s);
    return label;
}

void sizeColumns(QTableView* view, const QList<std::pair<QString, int>>& widths, const QStringList& fields,
                 const GridStyles& styles)
{
    for (const auto& [field, width] : widths) {
        const auto c = fields.indexOf(field);
        if (c < 0)
            continue;
        // Never narrower than its caption in the header's font, with the section's padding.
        const QString caption = view->model()->headerData(int(c), Qt::Horizontal).toString();
        view->setColumnWidth(
            int(c), qMax(width, QFontMetrics(styles.Head_Blue.font).horizontalAdvance(caption) + 20));
    }
}

template <typename Row> QStringList fieldsOf(const RowTableModel<Row>& model)
{
    QStringList fields;
    for (const GridColumn<Row>& c : model.columns())
        fields << c.field;
    return fields;
}

template <typename Row> void hideMarked(AttendanceGrid* grid, const RowTableModel<Row>& model)
{
    for (int c = 0; c < model.columns().size(); ++c)
        if (model.columns().at(c).hidden)
            grid->hideColumn(c);
}

} // namespace

AttendanceScreen::AttendanceScreen(TData1& data1, Dialect dialect, QWidget* parent)
    : QWidget(parent), m_data(data1), m_db{data1.C1(), dialect}
{
    setObjectName(u"F_POINTAGE"_s);
    setWindowTitle(u"POINTAGE"_s);
    if (const auto options = timeClockOptions(data1.settings(), &m_deviceSettingsError))
        deviceOptions = *options;

    const GridStyles& styles = GridStyles::shared();
    m_punchModel = new PunchModel(punchListColumns(), this);
    m_dailyModel = new DailyModel(dailyColumns(), this);
    m_dailyModel->setStyle([&styles](const DailyRow& r, int) { return dailyRowStyle(r, styles); });
    m_monthlyModel = new MonthlyModel(monthlyColumns(), this);
    const int firstDay = m_monthlyModel->columnOf(u"J_01"_s);
    m_monthlyModel->setStyle(
        [&styles, firstDay, dialect](const MonthlyResultRow& r, int column) -> const GridStyle* {
            const int day = column - firstDay + 1;
            return day >= 1 && day <= 31 ? monthlyDayStyle(r, day, dialect, styles) : nullptr;
        });
    m_dayPunchModel = new PunchModel(dayPunchColumns(), this);
    m_dayPunchModel->setStyle([this](const PunchRow& r, int) -> const GridStyle* {
        const bool retained = r.temps.isValid() && (r.temps == m_retainedStart || r.temps == m_retainedEnd);
        return retained ? &retainedPunchStyle() : nullptr;
    });
    m_scheduleModel = new ScheduleModel(scheduleColumns(), this);
    m_scheduleModel->setStyle([&styles](const ScheduleWindows&, int column) -> const GridStyle* {
        return column == 2 || column == 5 ? &styles.Head_Blue : nullptr;
    });

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"PageControl1"_s);
    m_pages->setDocumentMode(true);
    m_pages->setStyleSheet(
        u"QTabBar::tab { font-size: 14px; font-weight: bold; padding: 6px 22px; color: #1B2F5E; }"
        " QTabBar::tab:selected { background: #B9CEFF; }"_s);
    m_pages->addTab(buildResultPage(), u"RESULT"_s);
    m_pages->addTab(buildDailyPage(), u"RESULTAT"_s);
    m_pages->addTab(buildPunchPage(), u"POINTAGE"_s);
    m_anomalies = new AnomaliesPage(styles, this);
    m_anomalies->open = [this] { openAnomalies(); };
    m_anomalies->addPunch = [this](const QString& matricule, const QDateTime& at) {
        addPunchByHand(matricule, at);
    };
    m_pages->addTab(m_anomalies, u"ANOMALIES"_s);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setFixedHeight(8);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setStyleSheet(u"QProgressBar { border: none; background: #ECEFFF; }"
                              " QProgressBar::chunk { background: #3A64C8; }"_s);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_progress);
    enterMovesFocus(this);
}

QToolButton* AttendanceScreen::command(QWidget* parent, const QString& name, const QString& caption,
                                       const QString& hint, const QIcon& icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    m_commands << button;
    return button;
}

QWidget* AttendanceScreen::buildResultPage()
{
    const GridStyles& styles = GridStyles::shared();
    auto* page = new QWidget(this);
    page->setObjectName(u"TS_RESULT"_s);
    QHBoxLayout* barLayout = nullptr;
    QWidget* top = bar(page, u"Panel_RESULT"_s, styles, &barLayout);
    barLayout->addWidget(title(top, u"Résultats du mois"_s));
    QStyle* st = style();
    auto* result1 = command(top, u"B_RESULT1"_s, u"Résultat"_s, u"Résultat"_s,
                            st->standardIcon(QStyle::SP_BrowserReload));
    result1->hide();
    auto* presence = command(top, u"B_Imprimer_RESULT"_s, u"Présence"_s, u"ETAT DE PROSENCE"_s,
                             st->standardIcon(QStyle::SP_FileDialogDetailedView));
    auto* pay = command(top, u"B_Imprimer_PAYE"_s, u"Paye"_s, u"ETAT DE PAYE"_s,
                        st->standardIcon(QStyle::SP_FileDialogContentsView));
    auto* status = command(top, u"B_POINTAGE_P_ETAT_POINTAGE"_s, u"Etat pointage"_s, u"ETAT POINTAGE"_s,
                           st->standardIcon(QStyle::SP_FileDialogInfoView));
    auto* excel = command(top, u"B_Excel_RESULT"_s, u"Excel"_s, u"Transfert vers Excel"_s,
                          st->standardIcon(QStyle::SP_DialogSaveButton));
    barLayout->addWidget(result1);
    barLayout->addWidget(presence);
    barLayout->addWidget(pay);
    barLayout->addWidget(status);
    barLayout->addWidget(excel);
    barLayout->addStretch(1);

    m_monthlyGrid = new AttendanceGrid(u"G_RESULT"_s, m_monthlyModel, styles, true, true, page);
    hideMarked(m_monthlyGrid, *m_monthlyModel);
    QTableView* view = m_monthlyGrid->view();
    const QStringList fields = fieldsOf(*m_monthlyModel);
    for (int c = 0; c < fields.size(); ++c) {
        const QString& f = fields.at(c);
        const bool code = f.startsWith(u"J_"_s) || f.startsWith(u"R_"_s);
        const bool counter = f.size() == 1 || f == u"T_M"_s;
        view->setColumnWidth(c, code ? 100 : counter ? 62 : 110);
    }
    sizeColumns(view,
                {{u"MOIS"_s, 90},
                 {u"MATRICULE"_s, 125},
                 {u"NOM_PRENOM"_s, 220},
                 {u"ETABLISSEMENT"_s, 165},
                 {u"DEPARTEMENT"_s, 160},
                 {u"BLOQUE"_s, 80},
                 {u"N_POINTEUS"_s, 140},
                 {u"NOM_TIMING"_s, 130},
                 {u"TIME_TR"_s, 120},
                 {u"TIME_RD"_s, 150},
                 {u"PAYE"_s, 120},
                 {u"PAYE_ARENDI"_s, 140}},
                fields, styles);
    const MonthlyModel* model = m_monthlyModel;
    m_monthlyGrid->summarise = [model, fields](GridFooter& footer, const QList<int>& rows) {
        footer.setText(0, QString::number(rows.size()), Qt::AlignLeft);
        int p = 0, r = 0, tm = 0, w = 0, a = 0;
        double paye = 0, arrondi = 0;
        for (int row : rows) {
            const MonthlyResultRow& m = model->row(row);
            p += m.result.P;
            r += m.result.R;
            tm += m.result.T_M;
            w += m.result.W;
            a += m.result.A;
            paye += m.result.PAYE.value_or(0);
            arrondi += m.display.PAYE_ARENDI;
        }
        // "####": a zero sum writes nothing.
        auto count = [](int n) { return n == 0 ? QString() : QString::number(n); };
        footer.setText(int(fields.indexOf(u"P"_s)), count(p), Qt::AlignHCenter);
        footer.setText(int(fields.indexOf(u"R"_s)), count(r), Qt::AlignHCenter);
        footer.setText(int(fields.indexOf(u"T_M"_s)), count(tm), Qt::AlignHCenter);
        footer.setText(int(fields.indexOf(u"W"_s)), count(w), Qt::AlignHCenter);
        footer.setText(int(fields.indexOf(u"A"_s)), count(a), Qt::AlignHCenter);
        footer.setText(int(fields.indexOf(u"PAYE"_s)), moneyText(paye));
        footer.setText(int(fields.indexOf(u"PAYE_ARENDI"_s)), moneyText(arrondi));
    };

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_monthlyGrid, 1);

    connect(result1, &QToolButton::clicked, this, &AttendanceScreen::B_RESULT1Click);
    // The two monthly reports leave the monthly query reopened on its first row, whatever
    // came of them.
    connect(presence, &QToolButton::clicked, this, [this] {
        if (!printPresence || m_busy)
            return;
        printPresence();
        openMonthly();
    });
    connect(pay, &QToolButton::clicked, this, [this] {
        if (!printPay || m_busy)
            return;
        printPay();
        openMonthly();
    });
    connect(status, &QToolButton::clicked, this, [this] {
        if (printPunchStatus && !m_busy)
            printPunchStatus();
    });
    connect(excel, &QToolButton::clicked, this, [this] {
        if (exportMonthly && !m_busy)
            exportMonthly();
    });
    return page;
}

QWidget* AttendanceScreen::buildDailyPage()
{
    const GridStyles& styles = GridStyles::shared();
    auto* page = new QWidget(this);
    page->setObjectName(u"TS_RESULTAT"_s);
    QHBoxLayout* barLayout = nullptr;
    QWidget* top = bar(page, u"Panel_RESULTAT"_s, styles, &barLayout);
    QStyle* st = style();
    auto* open = command(top, u"B_Ouvrir_RESULTAT"_s, u"Ouvrir"_s, u"Charger"_s,
                         st->standardIcon(QStyle::SP_DirOpenIcon));
    barLayout->addWidget(open);
    barLayout->addSpacing(12);

    m_scheduleGrid = new AttendanceGrid(u"G_TIMING_R"_s, m_scheduleModel, styles, false, false, top);
    QTableView* strip = m_scheduleGrid->view();
    strip->setSortingEnabled(false);
    strip->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    strip->horizontalHeader()->setSectionResizeMode(
        0, QHeaderView::ResizeToContents); // the name keeps its caption
    strip->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setSelectionMode(QAbstractItemView::NoSelection);
    strip->setFocusPolicy(Qt::NoFocus);
    const int stripHeight =
        strip->horizontalHeader()->minimumHeight() + strip->verticalHeader()->defaultSectionSize() + 4;
    m_scheduleGrid->setFixedHeight(stripHeight);
    m_scheduleGrid->setMinimumWidth(640);
    barLayout->addWidget(m_scheduleGrid, 1);
    barLayout->addSpacing(12);

    auto* import =
        command(top, u"Import"_s, u"Import"_s, u"Import Excel"_s, st->standardIcon(QStyle::SP_ArrowDown));
    auto* compute =
        command(top, u"B_Charger"_s, u"Calculer"_s, u"Charger"_s, st->standardIcon(QStyle::SP_BrowserReload));
    auto* excel = command(top, u"B_Excel_POINTAGE_P"_s, u"Excel"_s, u"Transfert vers Excel"_s,
                          st->standardIcon(QStyle::SP_DialogSaveButton));
    auto* why = command(top, u"B_Pourquoi_POINTAGE_P"_s, u"Pourquoi ?"_s, u"Pourquoi ?"_s,
                        st->standardIcon(QStyle::SP_MessageBoxQuestion));
    barLayout->addWidget(import);
    barLayout->addWidget(compute);
    barLayout->addWidget(excel);
    barLayout->addWidget(why);

    m_dailyGrid = new AttendanceGrid(u"G_POINTAGE_P"_s, m_dailyModel, styles, true, true, page);
    m_dailyGrid->setUnopenedText(AttendanceGrid::openHint());
    const QStringList fields = fieldsOf(*m_dailyModel);
    sizeColumns(
        m_dailyGrid->view(),
        {{u"MOIS"_s, 90},         {u"MATRICULE"_s, 125},  {u"NOM_PRENOM"_s, 210}, {u"ETABLISSEMENT"_s, 165},
         {u"DEPARTEMENT"_s, 160}, {u"N_POINTEUS"_s, 140}, {u"JOUR"_s, 105},       {u"NOM_TIMING"_s, 110},
         {u"DEBUT"_s, 190},       {u"FIN"_s, 190},        {u"BLOQUE"_s, 80},      {u"DUREE"_s, 90},
         {u"RETARD"_s, 90},       {u"TRAVAIL"_s, 90},     {u"BREAK_TIME"_s, 115}, {u"T_H"_s, 90},
         {u"PRIX_H"_s, 95},       {u"SOMME"_s, 110},      {u"F"_s, 40},           {u"WEEKEND"_s, 95},
         {u"CONGE"_s, 80},        {u"ETAT"_s, 60},        {u"FETES"_s, 150},      {u"PRIX_H_B"_s, 100},
         {u"SOMME_BR"_s, 110},    {u"ANOMALIE"_s, 250}},
        fields, styles);
    const DailyModel* model = m_dailyModel;
    m_dailyGrid->summarise = [model, fields](GridFooter& footer, const QList<int>& rows) {
        qint64 retard = 0;
        double somme = 0;
        for (int row : rows) {
            retard += model->row(row).retardMs;
            somme += model->row(row).somme;
        }
        footer.setText(0, QString::number(rows.size()), Qt::AlignLeft);
        footer.setText(int(fields.indexOf(u"RETARD"_s)), durationText(retard), Qt::AlignHCenter);
        footer.setText(int(fields.indexOf(u"SOMME"_s)), moneyText(somme));
    };

    m_dayPunchGrid = new AttendanceGrid(u"G_POINTAGE_P_Lig"_s, m_dayPunchModel, styles, false, false, page);
    hideMarked(m_dayPunchGrid, *m_dayPunchModel);
    m_dayPunchGrid->view()->setColumnWidth(0, 90);
    m_dayPunchGrid->view()->horizontalHeader()->setStretchLastSection(true);
    m_dayPunchGrid->setMinimumWidth(200);
    m_dayPunchGrid->setMaximumWidth(260);
    // A list to read, not to pick from: the retained punches stay visible on every row.
    m_dayPunchGrid->view()->setSelectionMode(QAbstractItemView::NoSelection);
    m_dayPunchGrid->view()->setFocusPolicy(Qt::NoFocus);

    auto* splitter = new QSplitter(Qt::Horizontal, page);
    splitter->addWidget(m_dailyGrid);
    splitter->addWidget(m_dayPunchGrid);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setChildrenCollapsible(false);

    // "Pourquoi ?" docks under the grids; the splitter sizes it.
    m_explanation = new DayExplanationPanel(styles, page);
    m_explanation->hide();
    auto* dock = new QSplitter(Qt::Vertical, page);
    dock->setObjectName(u"Splitter_Pourquoi"_s);
    dock->addWidget(splitter);
    dock->addWidget(m_explanation);
    dock->setStretchFactor(0, 1);
    dock->setStretchFactor(1, 1);
    dock->setChildrenCollapsible(false);

    QTableView* daily = m_dailyGrid->view();
    m_dailyMenu = new QMenu(daily);
    m_dailyMenu->setObjectName(u"M_POINTAGE_P"_s);
    QAction* whyAction =
        m_dailyMenu->addAction(st->standardIcon(QStyle::SP_MessageBoxQuestion), u"Pourquoi ?"_s);
    whyAction->setObjectName(u"A_Pourquoi_POINTAGE_P"_s);
    daily->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(dock, 1);

    connect(open, &QToolButton::clicked, this, &AttendanceScreen::B_Ouvrir_RESULTATClick);
    connect(compute, &QToolButton::clicked, this, &AttendanceScreen::B_ChargerClick);
    connect(import, &QToolButton::clicked, this, [this] {
        if (!importExcel || m_busy)
            return;
        importExcel();
        reopenAll();
    });
    connect(excel, &QToolButton::clicked, this, [this] {
        if (exportDaily && !m_busy)
            exportDaily();
    });
    connect(m_dailyGrid, &AttendanceGrid::currentSourceRowChanged, this, &AttendanceScreen::showDailyDetails);
    connect(why, &QToolButton::clicked, this, &AttendanceScreen::B_Pourquoi_POINTAGE_PClick);
    connect(whyAction, &QAction::triggered, this, &AttendanceScreen::B_Pourquoi_POINTAGE_PClick);
    connect(daily, &QTableView::doubleClicked, this, &AttendanceScreen::B_Pourquoi_POINTAGE_PClick);
    connect(daily, &QWidget::customContextMenuRequested, this, [this, daily](const QPoint& pos) {
        const QModelIndex index = daily->indexAt(pos);
        if (!index.isValid())
            return;
        daily->setCurrentIndex(index);
        m_dailyMenu->popup(daily->viewport()->mapToGlobal(pos));
    });
    connect(m_explanation, &DayExplanationPanel::closeRequested, this, &AttendanceScreen::closeExplanation);
    return page;
}

QWidget* AttendanceScreen::buildPunchPage()
{
    const GridStyles& styles = GridStyles::shared();
    auto* page = new QWidget(this);
    page->setObjectName(u"TS_POINTAGE"_s);
    QHBoxLayout* barLayout = nullptr;
    QWidget* top = bar(page, u"Panel_POINTAGE"_s, styles, &barLayout);
    barLayout->addWidget(title(top, u"Pointages"_s));
    auto* open = command(top, u"B_Ouvrir_POINTAGE_ALL"_s, u"Ouvrir"_s, u"Import Excel"_s,
                         style()->standardIcon(QStyle::SP_DirOpenIcon));
    auto* add = command(top, u"B_Ajoutter_Pointage"_s, u"Ajouter"_s, u"Ajouter"_s, listIcon(ListIcon::Add));
    auto* remove =
        command(top, u"B_Suppriner_Pointage"_s, u"Supprimer"_s, u"Supprimé"_s, listIcon(ListIcon::Delete));
    auto* history = command(top, u"B_Historique_Pointage"_s, u"Historique"_s,
                            u"Qui a saisi ou supprimé des pointages, quand et pourquoi"_s,
                            style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    barLayout->addWidget(open);
    barLayout->addWidget(add);
    barLayout->addWidget(remove);
    barLayout->addWidget(history);
    barLayout->addSpacing(24);

    // The download from the time clocks, for the users holding its right.
    m_downloadPanel = new QWidget(top);
    m_downloadPanel->setObjectName(u"POINTAGE_POINTEUS"_s);
    auto* download = new QHBoxLayout(m_downloadPanel);
    download->setContentsMargins(0, 0, 0, 0);
    download->setSpacing(6);
    auto* du = new QLabel(u"Du"_s, m_downloadPanel);
    const DayRange range = loadDownloadRange(m_data.platform(), QDate::currentDate());
    m_d1 = new DateField(range.first, m_downloadPanel);
    m_d1->setObjectName(u"D1"_s);
    auto* au = new QLabel(u"Au"_s, m_downloadPanel);
    m_d2 = new DateField(range.last, m_downloadPanel);
    m_d2->setObjectName(u"D2"_s);
    // The workstation keeps the range as set. A refused write only costs the next
    // opening its range, so it is not reported.
    for (DateField* field : {m_d1, m_d2})
        connect(field, &QDateEdit::dateChanged, this, [this] {
            saveDownloadRange(m_data.platform(), {m_d1->date(), m_d2->date()});
        });
    du->setBuddy(m_d1);
    au->setBuddy(m_d2);
    auto* fetch = command(m_downloadPanel, u"B_Chargé_depui_Pointeus"_s, u"Chargé depui Pointeus"_s,
                          u"Chargé depui Pointeus"_s, style()->standardIcon(QStyle::SP_ArrowDown));
    download->addWidget(du);
    download->addWidget(m_d1);
    download->addWidget(au);
    download->addWidget(m_d2);
    download->addWidget(fetch);
    barLayout->addWidget(m_downloadPanel);
    barLayout->addStretch(1);

    m_punchGrid = new AttendanceGrid(u"G_POINTAGE_ALL"_s, m_punchModel, styles, true, true, page);
    m_punchGrid->setUnopenedText(AttendanceGrid::openHint());
    sizeColumns(m_punchGrid->view(),
                {{u"MATRICULE"_s, 125},
                 {u"NOM_PRENOM"_s, 240},
                 {u"N_POINTEUS"_s, 150},
                 {u"MOIS"_s, 90},
                 {u"DATE1"_s, 110},
                 {u"TIME1"_s, 90},
                 {u"TEMPS"_s, 180},
                 {u"POINTAGE1"_s, 110},
                 {u"UTILISATEUR"_s, 120}},
                fieldsOf(*m_punchModel), GridStyles::shared());
    m_punchGrid->view()->horizontalHeader()->setStretchLastSection(true);
    m_punchGrid->summarise = [](GridFooter& footer, const QList<int>& rows) {
        footer.setText(0, QString::number(rows.size()), Qt::AlignLeft);
    };

    QHBoxLayout* bottomLayout = nullptr;
    QWidget* bottom = bar(page, u"Panel_MIN_MAX"_s, styles, &bottomLayout);
    bottom->setEnabled(false);
    m_minDate = new QLineEdit(bottom);
    m_minDate->setObjectName(u"MIN_DATE"_s);
    m_maxDate = new QLineEdit(bottom);
    m_maxDate->setObjectName(u"MAX_DATE"_s);
    auto* minLabel = new QLabel(u"MIN DATE"_s, bottom);
    auto* maxLabel = new QLabel(u"MAX DATE"_s, bottom);
    for (QLineEdit* e : {m_minDate, m_maxDate}) {
        e->setReadOnly(true);
        e->setFixedWidth(130);
    }
    bottomLayout->addWidget(minLabel);
    bottomLayout->addWidget(m_minDate);
    bottomLayout->addSpacing(18);
    bottomLayout->addWidget(maxLabel);
    bottomLayout->addWidget(m_maxDate);
    bottomLayout->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_punchGrid, 1);
    layout->addWidget(bottom);

    connect(open, &QToolButton::clicked, this, &AttendanceScreen::B_Ouvrir_POINTAGE_ALLClick);
    connect(add, &QToolButton::clicked, this, &AttendanceScreen::B_Ajoutter_PointageClick);
    connect(remove, &QToolButton::clicked, this, &AttendanceScreen::B_Suppriner_PointageClick);
    connect(history, &QToolButton::clicked, this, &AttendanceScreen::B_Historique_PointageClick);
    connect(fetch, &QToolButton::clicked, this, &AttendanceScreen::B_Charge_depui_PointeusClick);
    return page;
}

} // namespace kova
