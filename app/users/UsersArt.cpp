#include "app/users/UsersArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace kova {

QPixmap programLogo(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);
    QRadialGradient ring(QPointF(40, 35), 70);
    ring.setColorAt(0, QColor(0x5B, 0x8D, 0xF0));
    ring.setColorAt(1, QColor(0x1F, 0x3C, 0x8C));
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(QRectF(4, 4, 92, 92));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(15, 15, 70, 70));
    p.setPen(QPen(QColor(0x1F, 0x3C, 0x8C), 3, Qt::SolidLine, Qt::RoundCap));
    for (int h = 0; h < 12; ++h) {
        const double a = h * M_PI / 6;
        const double inner = h % 3 == 0 ? 25 : 29;
        p.drawLine(QPointF(50 + inner * std::sin(a), 50 - inner * std::cos(a)),
                   QPointF(50 + 32 * std::sin(a), 50 - 32 * std::cos(a)));
    }
    p.setPen(QPen(QColor(0x1F, 0x3C, 0x8C), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 50), QPointF(50, 30));
    p.setPen(QPen(QColor(0xE0, 0x8A, 0x1E), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 50), QPointF(67, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1F, 0x3C, 0x8C));
    p.drawEllipse(QPointF(50, 50), 4.5, 4.5);
    return pixmap;
}

QIcon loginPicture()
{
    const int size = 96;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, size);
    ground.setColorAt(0, QColor(0x4C, 0xB8, 0x6A));
    ground.setColorAt(1, QColor(0x23, 0x86, 0x45));
    p.setPen(QPen(QColor(0x1B, 0x6B, 0x37), 2));
    p.setBrush(ground);
    p.drawEllipse(QRectF(3, 3, size - 6, size - 6));
    // Door frame on the right, arrow entering from the left.
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QList<QPointF>{{52, 24}, {70, 24}, {70, 72}, {52, 72}});
    p.drawLine(QPointF(24, 48), QPointF(56, 48));
    p.drawPolyline(QList<QPointF>{{44, 35}, {57, 48}, {44, 61}});
    return QIcon(pixmap);
}

} // namespace kova
