#include "company/update/UpdateNotification.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

UpdateNotification::UpdateNotification(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"Notification_Mise_a_Jour"_s);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(440, 110);
    setStyleSheet(u"#Notification_Mise_a_Jour { background: qlineargradient(x1:0, y1:0, x2:0, "
                  "y2:1, stop:0 #f7f9ff, stop:1 #dfe8ff);"
                  " border: 1px solid #7d95c8; border-radius: 6px; }"
                  "QLabel#Titre { color: #1f3c78; font: bold 13px; }"
                  "QLabel#Texte { color: #222; font-size: 12px; }"_s);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(40, 40));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* column = new QVBoxLayout;
    auto* heading = new QLabel(title, this);
    heading->setObjectName(u"Titre"_s);
    m_text = new QLabel(this);
    m_text->setObjectName(u"Texte"_s);
    m_text->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(m_text, 1);
    layout->addLayout(column, 1);
    m_download =
        new QPushButton(QApplication::style()->standardIcon(QStyle::SP_ArrowDown), u"Télécharger"_s, this);
    m_download->setObjectName(u"B_Telecharger"_s);
    m_download->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_download, 0, Qt::AlignBottom);
    connect(m_download, &QPushButton::clicked, this, &UpdateNotification::downloadRequested);

    m_stay.setSingleShot(true);
    connect(&m_stay, &QTimer::timeout, this, &QWidget::hide);
}

QString UpdateNotification::text() const
{
    return m_text->text();
}

void UpdateNotification::popup(const QString& version)
{
    m_text->setText(u"Il existe Un Mise a Jour Version : "_s + version);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QPoint end(area.right() - width() - 16, area.bottom() - height() - 16);
    const QPoint start(end.x(), area.bottom() + 1);
    if (m_slide)
        m_slide->stop();
    move(start);
    show();
    raise();
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(slideMs);
    slide->setStartValue(start);
    slide->setEndValue(end);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    m_slide = slide;
    m_stay.start(slideMs + stayMs);
}

} // namespace kova
