#include "attendance/screens/DayExplanationPanel.h"

#include "attendance/screens/AttendanceGrid.h"
#include "ui/list/GridLook.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr Qt::Alignment Centre = Qt::AlignHCenter | Qt::AlignVCenter;

QString signedText(qint64 ms)
{
    return ms > 0 ? u"+"_s + durationText(ms) : durationText(ms);
}

QList<GridColumn<ExplainCandidate>> candidateColumns()
{
    using C = GridColumn<ExplainCandidate>;
    return {
        C{u"TEMPS"_s, u"INSTANT"_s, [](const ExplainCandidate& c) { return dateTimeText(c.temps); },
          [](const ExplainCandidate& c) { return QVariant(c.temps); }},
        C{u"POINTAGE1"_s, u"P"_s, [](const ExplainCandidate& c) { return c.state; }, {}, Centre},
        C{u"ECART_DEBUT"_s, u"ECART DEBUT"_s,
          [](const ExplainCandidate& c) { return signedText(c.fromStartMs); },
          [](const ExplainCandidate& c) { return QVariant(c.fromStartMs); }, Centre},
        C{u"ECART_FIN"_s, u"ECART FIN"_s, [](const ExplainCandidate& c) { return signedText(c.fromEndMs); },
          [](const ExplainCandidate& c) { return QVariant(c.fromEndMs); }, Centre},
        C{u"RETENU"_s, u"RETENU"_s,
          [](const ExplainCandidate& c) {
              if (c.pickedForStart && c.pickedForEnd)
                  return u"début et fin"_s;
              return c.pickedForStart ? u"début"_s : c.pickedForEnd ? u"fin"_s : QString();
          }},
    };
}

// One step per row: its title in bold, its text beside. The candidate lines (indented)
// are left to the table beside.
QString stepsHtml(const QStringList& lines)
{
    QString html = u"<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">"_s;
    int shown = 0;
    for (const QString& line : lines) {
        if (line.startsWith(u' '))
            continue;
        const QString ground = shown++ % 2 ? u"#F4F7FC"_s : u"#FFFFFF"_s;
        const qsizetype colon = line.indexOf(u" : "_s);
        if (colon < 0) {
            html += u"<tr><td colspan=\"2\" bgcolor=\"%1\">%2</td></tr>"_s.arg(ground, line.toHtmlEscaped());
            continue;
        }
        html += u"<tr><td bgcolor=\"%1\" style=\"font-weight: bold; color: #1B2F5E; white-space: "
                u"nowrap;\">%2</td>"
                "<td bgcolor=\"%1\">%3</td></tr>"_s.arg(ground, line.left(colon).toHtmlEscaped(),
                                                        line.mid(colon + 3).toHtmlEscaped());
    }
    return html + u"</table>"_s;
}

} // namespace

const GridStyle& retainedPunchStyle()
{
    static const GridStyle style = [] {
        QFont font(u"Arial"_s);
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(15);
        font.setBold(true);
        return GridStyle{QColor(0xFF, 0xC8, 0x7A), font};
    }();
    return style;
}

DayExplanationPanel::DayExplanationPanel(const GridStyles& styles, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"P_Pourquoi"_s);

    auto* top = new QWidget(this);
    applyPanelStyle(top, styles);
    top->setStyleSheet(u"QLabel { font-size: 14px; color: #1B2F5E; }"
                       " QLabel#Title { font-size: 16px; font-weight: bold; padding-right: 14px; }"
                       " QLabel#Who { font-weight: bold; }"
                       " QToolButton { font-size: 14px; padding: 3px 10px; color: #1B2F5E; }"
                       " QToolButton:hover { background: #DCE6FF; border-radius: 4px; }"_s);
    auto* title = new QLabel(u"Pourquoi ?"_s, top);
    title->setObjectName(u"Title"_s);
    m_who = new QLabel(top);
    m_who->setObjectName(u"Who"_s);
    m_schedule = new QLabel(top);
    m_day = new QLabel(top);
    auto* close = new QToolButton(top);
    close->setObjectName(u"B_Fermer_Pourquoi"_s);
    close->setText(u"Fermer"_s);
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    close->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(10, 4, 6, 4);
    topLayout->setSpacing(18);
    topLayout->addWidget(title);
    topLayout->addWidget(m_who);
    topLayout->addWidget(m_schedule);
    topLayout->addWidget(m_day);
    topLayout->addStretch(1);
    topLayout->addWidget(close);

    m_steps = new QTextBrowser(this);
    m_steps->setObjectName(u"Pourquoi_Etapes"_s);
    m_steps->setOpenLinks(false);
    m_steps->setStyleSheet(
        u"QTextBrowser { font-size: 14px; border: 1px solid #9FB3E0; background: white; }"_s);

    auto* candidateBox = new QWidget(this);
    auto* candidateTitle = new QLabel(u"Pointages candidats"_s, candidateBox);
    candidateTitle->setStyleSheet(u"font-size: 14px; font-weight: bold; color: #1B2F5E; padding: 4px 2px;"_s);
    m_candidates = new CandidateModel(candidateColumns(), this);
    m_candidates->setStyle([](const ExplainCandidate& c, int) -> const GridStyle* {
        return c.pickedForStart || c.pickedForEnd ? &retainedPunchStyle() : nullptr;
    });
    m_candidateGrid =
        new AttendanceGrid(u"G_Pourquoi_Candidats"_s, m_candidates, styles, false, false, candidateBox);
    QTableView* view = m_candidateGrid->view();
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setColumnWidth(0, 180);
    view->setColumnWidth(1, 40);
    view->setColumnWidth(2, 150);
    view->setColumnWidth(3, 130);
    view->horizontalHeader()->setStretchLastSection(true);
    auto* candidateLayout = new QVBoxLayout(candidateBox);
    candidateLayout->setContentsMargins(0, 0, 0, 0);
    candidateLayout->setSpacing(0);
    candidateLayout->addWidget(candidateTitle);
    candidateLayout->addWidget(m_candidateGrid, 1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(u"Pourquoi_Splitter"_s);
    splitter->addWidget(m_steps);
    splitter->addWidget(candidateBox);
    splitter->setSizes({700, 640});
    splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(splitter, 1);

    connect(close, &QToolButton::clicked, this, &DayExplanationPanel::closeRequested);
}

void DayExplanationPanel::showExplanation(const DayExplanation& e)
{
    // Shown before it is filled: on its first showing the text scrolls to its cursor while
    // the splitter has not sized it yet, which the scroll back to the top below undoes.
    show();
    const QString name = e.staff ? e.staff->nomPrenom.trimmed() : QString();
    m_who->setText(name.isEmpty() ? e.matricule : e.matricule + u" — "_s + name);
    m_schedule->setText(u"Horaire « %1 »"_s.arg(e.scheduleName));
    m_day->setText(QLocale(QLocale::French).dayName(e.jour.dayOfWeek()) + u' ' + dateText(e.jour));
    m_lines = e.lines();
    m_steps->setHtml(stepsHtml(m_lines));
    m_steps->verticalScrollBar()->setValue(0);
    m_candidates->setRows(e.candidates);
}

void DayExplanationPanel::clear()
{
    m_who->clear();
    m_schedule->clear();
    m_day->clear();
    m_lines.clear();
    m_steps->clear();
    m_candidates->clear();
}

QString DayExplanationPanel::heading() const
{
    return u"%1 | %2 | %3"_s.arg(m_who->text(), m_schedule->text(), m_day->text());
}

} // namespace kova
