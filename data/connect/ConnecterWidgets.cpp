#include "data/connect/ConnecterWidgets.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace kova {

PlaceButton::PlaceButton(art::Picture picture, const QString& caption, QWidget* parent)
    : QAbstractButton(parent), m_active(art::picture(picture, true, 54)),
      m_inactive(art::picture(picture, false, 54))
{
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void PlaceButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PlaceButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PlaceButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void PlaceButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isEnabled();
    const QRectF tile = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor border = on ? QColor(0xB8, 0xCB, 0xF2) : art::colour::Line;
    QColor fill = on ? QColor(0xF7, 0xFA, 0xFF) : QColor(0xFA, 0xFB, 0xFC);
    if (on && (m_hover || hasFocus()))
        border = art::colour::Brand;
    if (on && isDown())
        fill = QColor(0xE3, 0xEC, 0xFF);
    p.setPen(QPen(border, on && (m_hover || hasFocus()) ? 2 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(tile, 9, 9);

    const QPixmap& image = on ? m_active : m_inactive;
    p.drawPixmap(QPointF((width() - 54) / 2.0, 10), image);

    QFont captionFont = font();
    captionFont.setBold(true);
    p.setFont(captionFont);
    p.setPen(on ? art::colour::Ink : art::colour::Muted);
    p.drawText(QRectF(0, 68, width(), 18), Qt::AlignCenter, text());

    QFont stateFont = font();
    stateFont.setPointSizeF(stateFont.pointSizeF() * 0.85);
    p.setFont(stateFont);
    p.setPen(on ? art::colour::Success : art::colour::Inactive);
    p.drawText(QRectF(0, 86, width(), 16), Qt::AlignCenter, on ? u"Disponible"_s : u"Indisponible"_s);
}

void ChevronComboBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(isEnabled() ? art::colour::Ink : art::colour::Inactive, 1.8, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    const QPointF c(width() - 15, height() / 2.0 + 1);
    p.drawPolyline(QPolygonF({c + QPointF(-4.5, -2.5), c + QPointF(0, 2), c + QPointF(4.5, -2.5)}));
}

namespace {
constexpr int Dots = 10;
}

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setFixedSize(sizeHint());
    m_timer->setInterval(90);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % Dots;
        update();
    });
}

void ActivityIndicator::showEvent(QShowEvent* event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void ActivityIndicator::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const double radius = width() / 2.0 - 3;
    for (int i = 0; i < Dots; ++i) {
        const double angle = 2 * M_PI * i / Dots;
        const int age = (m_step - i + Dots) % Dots;
        QColor colour = art::colour::Brand;
        colour.setAlphaF(1.0 - age / double(Dots) * 0.85);
        p.setBrush(colour);
        p.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), 2.2, 2.2);
    }
}

TitleBar::TitleBar(QWidget* parent)
    : QWidget(parent), m_caption(new QLabel(this)), m_layout(new QHBoxLayout(this))
{
    setObjectName(u"TitleBar"_s);
    setFixedHeight(40);
    m_layout->setContentsMargins(14, 0, 8, 0);
    m_layout->setSpacing(10);
    auto* sign = new QLabel(this);
    sign->setPixmap(art::picture(art::Picture::Clock, true, 22));
    m_caption->setObjectName(u"L_Caption"_s);
    m_layout->addWidget(sign);
    m_layout->addWidget(m_caption, 1);
}

void TitleBar::setCaption(const QString& caption)
{
    m_caption->setText(caption);
}

void TitleBar::addRightWidget(QWidget* widget)
{
    m_layout->addWidget(widget);
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(art::colour::Line);
    p.drawLine(0, height() - 1, width(), height() - 1);
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void TitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace kova
