#include "ui/jobs/JobSummary.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

JobSummary::JobSummary(const QString& heading, const QStringList& lines, Prompt::Kind kind, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"F_Bilan"_s);
    setWindowTitle(QApplication::applicationDisplayName().isEmpty() ? u"Bilan"_s
                                                                    : QApplication::applicationDisplayName());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(760, int(qMin<qsizetype>(600, 170 + 40 * lines.size())));

    const char* ground = kind == Prompt::Kind::Error     ? "#FBE3E3"
                         : kind == Prompt::Kind::Warning ? "#FFF4D6"
                                                         : "#E3F4E6";
    const char* edge = kind == Prompt::Kind::Error     ? "#D9534F"
                       : kind == Prompt::Kind::Warning ? "#E0A526"
                                                       : "#3C9A50";
    auto* band = new QWidget(this);
    band->setObjectName(u"Band"_s);
    band->setAttribute(Qt::WA_StyledBackground, true);
    band->setStyleSheet(u"QWidget#Band { background: %1; border-left: 5px solid %2; }"
                        " QLabel { font-size: 15px; font-weight: bold; color: #1B2F5E; }"_s.arg(
                            QLatin1StringView(ground), QLatin1StringView(edge)));
    const QStyle::StandardPixmap pixmap = kind == Prompt::Kind::Error     ? QStyle::SP_MessageBoxCritical
                                          : kind == Prompt::Kind::Warning ? QStyle::SP_MessageBoxWarning
                                                                          : QStyle::SP_MessageBoxInformation;
    auto* icon = new QLabel(band);
    icon->setPixmap(style()->standardIcon(pixmap).pixmap(32, 32));
    auto* title = new QLabel(heading, band);
    title->setObjectName(u"Heading"_s);
    title->setWordWrap(true);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(14, 10, 14, 10);
    bandLayout->addWidget(icon);
    bandLayout->addWidget(title, 1);

    m_lines = new QListWidget(this);
    m_lines->setObjectName(u"Lignes"_s);
    m_lines->setWordWrap(true);
    m_lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lines->setAlternatingRowColors(true);
    m_lines->setStyleSheet(u"QListWidget { font-size: 13px; border: 1px solid #C9D4EE; }"
                           " QListWidget::item { padding: 4px 6px; }"_s);
    m_lines->addItems(lines);
    m_lines->setVisible(!lines.isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(band);
    layout->addWidget(m_lines, 1);
    layout->addWidget(buttons);
}

} // namespace kova
