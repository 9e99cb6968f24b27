#include "ArchiveBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kova {

ArchiveBanner::ArchiveBanner(QWidget* parent)
    : QFrame(parent), m_text(new QLabel(this)),
      m_close(new QPushButton(QStringLiteral("Fermer L'Archive"), this))
{
    setObjectName(QStringLiteral("Panel_ARCHIVE"));
    setStyleSheet(QStringLiteral("#Panel_ARCHIVE { background: #00DF70; }"));
    m_text->setObjectName(QStringLiteral("L_ARCHIVE"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setStyleSheet(QStringLiteral("font: bold 20px Arial; color: #0B3D1E;"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_close->setObjectName(QStringLiteral("B_Fermer_Archive"));
    m_close->setToolTip(QStringLiteral("Revenir à la base de travail"));
    m_close->setStyleSheet(QStringLiteral("QPushButton { background: #F3FFF7; border: 1px solid #0B3D1E;"
                                          " border-radius: 3px; padding: 5px 12px; font-weight: bold; }"
                                          "QPushButton:hover { background: white; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->addWidget(m_text, 1);
    row->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, &ArchiveBanner::closeRequested);
}

void ArchiveBanner::setText(const QString& text)
{
    m_text->setText(text);
    m_text->setToolTip(text);
}

QString ArchiveBanner::text() const
{
    return m_text->text();
}

} // namespace kova
