#include "app/ArchiveBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace kova {

ArchiveBanner::ArchiveBanner(QWidget* parent)
    : QFrame(parent), m_text(new QLabel(this)), m_close(new QPushButton(u"Fermer L'Archive"_s, this))
{
    setObjectName(u"Panel_ARCHIVE"_s);
    setStyleSheet(u"#Panel_ARCHIVE { background: #00DF70; }"_s);
    m_text->setObjectName(u"L_ARCHIVE"_s);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setStyleSheet(u"font: bold 20px Arial; color: #0B3D1E;"_s);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_close->setObjectName(u"B_Fermer_Archive"_s);
    m_close->setToolTip(u"Revenir à la base de travail"_s);
    m_close->setStyleSheet(u"QPushButton { background: #F3FFF7; border: 1px solid #0B3D1E;"
                           " border-radius: 3px; padding: 5px 12px; font-weight: bold; }"
                           "QPushButton:hover { background: white; }"_s);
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
