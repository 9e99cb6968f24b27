#include "attendance/screens/HomeBoardPage.h"

#include "data/JobHost.h"
#include "data/TData1.h"

#include <QChartView>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The counts grid's columns after establishment and department, and what each lists.
enum CountColumn
{
    ColEtablissement,
    ColDepartement,
    ColPresent,
    ColLate,
    ColLateMinutes,
    ColAbsent,
    ColOnLeave,
    ColNotYetDue,
    ColumnCount
};

std::optional<BoardCount> countOfColumn(int column)
{
    switch (column) {
    case ColPresent:
        return BoardCount::Present;
    case ColLate:
    case ColLateMinutes:
        return BoardCount::Late;
    case ColAbsent:
        return BoardCount::Absent;
    case ColOnLeave:
        return BoardCount::OnLeave;
    case ColNotYetDue:
        return BoardCount::NotYetDue;
    default:
        return std::nullopt;
    }
}

QTableWidget* grid(const QString& name, const QStringList& headers, QWidget* parent)
{
    auto* g = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(24);
    g->setAlternatingRowColors(true);
    return g;
}

QTableWidgetItem* cell(const QString& text, bool number = false)
{
    auto* item = new QTableWidgetItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QString minutes(qint64 ms)
{
    return QString::number((ms + 30000) / 60000);
}

QString caption(const QString& text)
{
    return u"<b style='color:#1F3C78'>%1</b>"_s.arg(text.toHtmlEscaped());
}

} // namespace

HomeBoardPage::HomeBoardPage(TData1& data1, QWidget* parent) : QWidget(parent), m_data1(data1)
{
    setObjectName(u"F_ACCUEIL_TABLEAU"_s);
    m_day = new QDateEdit(QDate::currentDate(), this);
    m_day->setObjectName(u"D_ACCUEIL"_s);
    m_day->setCalendarPopup(true);
    m_day->setDisplayFormat(u"dd/MM/yyyy"_s);
    auto* again = new QPushButton(u"Actualiser"_s, this);
    again->setObjectName(u"B_Actualiser_ACCUEIL"_s);
    again->setAutoDefault(false);
    m_status = new QLabel(this);
    m_status->setObjectName(u"L_ACCUEIL_ETAT"_s);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QHBoxLayout;
    auto* title =
        new QLabel(u"<span style='font-size:15pt;color:#1F3C78'><b>Tableau du jour</b></span>"_s, this);
    top->addWidget(title);
    top->addSpacing(16);
    top->addWidget(m_day);
    top->addWidget(again);
    top->addSpacing(12);
    top->addWidget(m_status, 1);

    auto* strip = new QFrame(this);
    strip->setObjectName(u"P_POINTEUSES"_s);
    strip->setFrameShape(QFrame::StyledPanel);
    m_clocks = new QHBoxLayout(strip);
    m_clocks->setContentsMargins(8, 4, 8, 4);

    m_counts = grid(u"G_ACCUEIL"_s,
                    {u"Établissement"_s, u"Département"_s, u"Présents"_s, u"En retard"_s, u"Retard (min)"_s,
                     u"Absents sans congé"_s, u"En congé"_s, u"Pas encore attendus"_s},
                    this);
    m_counts->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_counts->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_counts->horizontalHeader()->setSectionResizeMode(ColDepartement, QHeaderView::Stretch);
    m_listTitle = new QLabel(caption(u"Cliquez un nombre pour voir ses lignes"_s), this);
    m_listTitle->setObjectName(u"L_ACCUEIL_LISTE"_s);
    m_list = grid(u"G_ACCUEIL_LISTE"_s,
                  {u"MATRICULE"_s, u"NOM_PRENOM"_s, u"ETABLISSEMENT"_s, u"DEPARTEMENT"_s, u"NOM_TIMING"_s,
                   u"DEBUT"_s, u"RETARD"_s, u"ANOMALIE"_s},
                  this);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setToolTip(u"Double-cliquez une ligne pour ouvrir la journée dans le pointage (Pourquoi ?)"_s);

    m_perDay = new QChartView(this);
    m_perDay->setObjectName(u"C_HEURES_JOUR"_s);
    m_perDepartment = new QChartView(this);
    m_perDepartment->setObjectName(u"C_DEPARTEMENTS"_s);
    m_anomalies = new QChartView(this);
    m_anomalies->setObjectName(u"C_ANOMALIES"_s);
    for (QChartView* view : {m_perDay, m_perDepartment, m_anomalies}) {
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(150);
    }

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_counts);
    leftLayout->addWidget(m_listTitle);
    leftLayout->addWidget(m_list, 1);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_perDay, 1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_perDepartment, 1);
    lower->addWidget(m_anomalies, 1);
    lower->setSpacing(4);
    rightLayout->addLayout(lower, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 5);
    split->setStretchFactor(1, 6);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addLayout(top);
    layout->addWidget(strip);
    layout->addWidget(split, 1);

    m_timer = new QTimer(this);
    m_timer->setInterval(RefreshMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (isVisible())
            refresh();
    });
    m_timer->start();
    connect(again, &QPushButton::clicked, this, &HomeBoardPage::refresh);
    connect(m_day, &QDateEdit::dateChanged, this, &HomeBoardPage::refresh);
    connect(m_counts, &QTableWidget::cellClicked, this, &HomeBoardPage::countClicked);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { listActivated(row); });
    showClocks();
}

HomeBoardPage::~HomeBoardPage()
{
    // The read ends by itself (its statements are bounded); its result is dropped.
    if (m_thread) {
        m_thread->disconnect(this);
        m_thread->wait();
        delete m_thread;
    }
}

QDateTime HomeBoardPage::currentTime() const
{
    if (now)
        return now();
    // Wall-clock values without a zone, as the punches are stored.
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

void HomeBoardPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Back on the page (after a download, say): the figures are read again.
    refresh();
}

void HomeBoardPage::refresh()
{
    if (m_thread) {
        m_again = true;
        return;
    }
    if (!m_data1.isConnected())
        return;
    JobOptions options;
    options.title = u"Tableau du jour"_s;
    options.cancellable = false;
    options.sourceConnection = m_data1.connectionName();
    options.dialect = m_data1.dialect();
    const QDate day = m_day->date();
    const QDateTime at = currentTime();
    auto outcome = std::make_shared<Outcome>();
    m_status->setText(u"Lecture du %1…"_s.arg(day.toString(u"dd/MM/yyyy"_s)));
    m_thread = QThread::create([options, day, at, outcome] {
        JobProgress progress;
        DbError error;
        const bool ran = runJobBody(
            options,
            [&](const DbRef& db, JobProgress&) { outcome->board = readHomeBoard(db, day, at, &error); },
            progress, &outcome->error);
        if (ran && !outcome->board)
            outcome->error = error.text;
    });
    connect(m_thread, &QThread::finished, this, [this, outcome] {
        m_thread->deleteLater();
        m_thread = nullptr;
        apply(*outcome);
        if (m_again) {
            m_again = false;
            refresh();
        }
    });
    m_thread->start();
}

void HomeBoardPage::apply(const Outcome& outcome)
{
    if (!outcome.board) {
        // The figures shown stay those of the last read; the reason says why they are old.
        m_status->setText(u"<span style='color:#B00020'>Le tableau n'a pas pu être lu : %1</span>"_s.arg(
            outcome.error.toHtmlEscaped()));
        emit refreshed();
        return;
    }
    m_board = outcome.board;
    m_status->setText(u"Au %1 à %2 ; actualisé chaque minute"_s.arg(m_board->day.toString(u"dd/MM/yyyy"_s),
                                                                    m_board->asOf.toString(u"HH:mm"_s)));
    showCounts();
    showClocks();
    showCharts();
    m_list->setRowCount(0);
    m_listed.clear();
    m_listTitle->setText(caption(u"Cliquez un nombre pour voir ses lignes"_s));
    emit refreshed();
}

void HomeBoardPage::showCounts()
{
    QList<BoardGroup> rows = m_board->groups;
    BoardGroup total = m_board->total();
    total.etablissement = u"Total"_s;
    rows << total;
    m_counts->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const BoardGroup& g = rows.at(r);
        const QStringList texts{g.etablissement,
                                g.departement,
                                QString::number(g.present),
                                QString::number(g.late),
                                minutes(g.lateMs),
                                QString::number(g.absent),
                                QString::number(g.onLeave),
                                QString::number(g.notYetDue)};
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem* item = cell(texts.at(c), c >= ColPresent);
            if (r == rows.size() - 1) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            if ((c == ColAbsent && g.absent > 0) || ((c == ColLate || c == ColLateMinutes) && g.late > 0))
                item->setForeground(c == ColAbsent ? QColor(0xB0, 0x00, 0x20) : QColor(0xB0, 0x5A, 0x00));
            m_counts->setItem(r, c, item);
        }
    }
    // The grid takes the room its rows need (up to half the page); the list gets the rest.
    const int needed = m_counts->horizontalHeader()->height() + 2 * m_counts->frameWidth() +
                       m_counts->verticalHeader()->defaultSectionSize() * m_counts->rowCount() + 2;
    m_counts->setFixedHeight(qMin(needed, qMax(120, height() / 2)));
}

void HomeBoardPage::showList(BoardCount count, int countsRow)
{
    if (!m_board || countsRow < 0 || countsRow > m_board->groups.size())
        return;
    const bool total = countsRow == m_board->groups.size();
    const BoardGroup* group = total ? nullptr : &m_board->groups.at(countsRow);
    m_listed = m_board->rowsOf(count, group);
    m_listTitle->setText(caption(u"%1 — %2 (%3)"_s.arg(
        boardCountName(count), total ? u"tous"_s : group->etablissement + u" / "_s + group->departement,
        QString::number(m_listed.size()))));
    m_list->setRowCount(static_cast<int>(m_listed.size()));
    for (int r = 0; r < m_listed.size(); ++r) {
        const DailyRow& row = m_listed.at(r);
        const QStringList texts{row.matricule,
                                row.nomPrenom,
                                row.etablissement,
                                row.departement,
                                row.nomTiming,
                                row.punches.isEmpty() ? QString() : row.debut.toString(u"HH:mm"_s),
                                row.etat == u"R" ? minutes(row.retardMs) + u" min"_s : QString(),
                                row.anomalie};
        for (int c = 0; c < texts.size(); ++c)
            m_list->setItem(r, c, cell(texts.at(c), c == 6));
    }
}

void HomeBoardPage::countClicked(int row, int column)
{
    if (const auto count = countOfColumn(column))
        showList(*count, row);
}

void HomeBoardPage::listActivated(int row)
{
    if (row < 0 || row >= m_listed.size() || !openDay)
        return;
    const DailyRow& r = m_listed.at(row);
    openDay(r.matricule, r.jour, r.nomTiming);
}

void HomeBoardPage::showClocks()
{
    while (QLayoutItem* item = m_clocks->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_clocks->addWidget(new QLabel(caption(u"Pointeuses"_s)));
    const auto note = [this](const QString& text) {
        auto* label = new QLabel(u"<i style='color:#5A6B8C'>%1</i>"_s.arg(text.toHtmlEscaped()));
        label->setObjectName(u"L_POINTEUSES_NOTE"_s);
        m_clocks->addWidget(label);
    };
    if (!m_board)
        note(u"lecture en cours…"_s);
    else if (!m_board->clockTable)
        note(u"cette base ne tient pas encore l'état des pointeuses."_s);
    else if (m_board->clocks.isEmpty())
        note(u"aucun état enregistré pour l'instant : il paraît après la première lecture des pointeuses."_s);
    for (const BoardClock& clock : m_board ? m_board->clocks : QList<BoardClock>{}) {
        const bool failing = clock.failures > 0;
        const qint64 silentFor = clock.lastContact.isValid() ? clock.lastContact.secsTo(m_board->asOf) : -1;
        const bool silent = silentFor < 0 || silentFor > 3600;
        const QString colour = failing ? u"#B00020"_s : silent ? u"#B05A00"_s : u"#1E7B34"_s;
        QString text = u"● %1"_s.arg(clock.key);
        if (clock.lastContact.isValid())
            text += u"  %1"_s.arg(clock.lastContact.toString(u"dd/MM HH:mm"_s));
        if (failing)
            text += u"  (%1 échec(s))"_s.arg(clock.failures);
        auto* chip =
            new QLabel(u"<span style='color:%1'>%2</span>"_s.arg(colour, text.toHtmlEscaped()), this);
        chip->setObjectName(u"L_POINTEUSE_"_s + clock.key);
        chip->setToolTip(clock.lastError.isEmpty() ? clock.state : clock.lastError);
        m_clocks->addWidget(chip);
    }
    m_clocks->addStretch(1);
}

} // namespace kova
