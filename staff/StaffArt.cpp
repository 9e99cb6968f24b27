#include "staff/StaffArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace kova::staff {

namespace {

constexpr int Size = 64;

QColor groundOf(StaffIcon which)
{
    switch (which) {
    case StaffIcon::ImportExcel:
    case StaffIcon::ExportExcel:
        return {0x1D, 0x7A, 0x46};
    case StaffIcon::Leave:
        return {0xE0, 0x8A, 0x1E};
    case StaffIcon::Group:
        return {0x7B, 0x4F, 0xB8};
    case StaffIcon::RemoveFromDevice:
        return {0xD2, 0x3C, 0x3C};
    case StaffIcon::DeviceStatus:
        return {0x2A, 0x8C, 0x9E};
    default:
        return {0x2F, 0x6F, 0xD0};
    }
}

void arrow(QPainter& p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF n(-d.y(), d.x());
    p.drawPolyline(QList<QPointF>{to - d * 9 + n * 8, to, to - d * 9 - n * 8});
}

void person(QPainter& p, QPointF head, double scale)
{
    p.drawEllipse(head, 6 * scale, 6 * scale);
    QPainterPath body;
    body.moveTo(head + QPointF(-11 * scale, 20 * scale));
    body.cubicTo(head + QPointF(-11 * scale, 8 * scale), head + QPointF(11 * scale, 8 * scale),
                 head + QPointF(11 * scale, 20 * scale));
    p.drawPath(body);
}

} // namespace

QIcon staffIcon(StaffIcon which)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ground = groundOf(which);
    QRadialGradient shade(QPointF(24, 20), 44);
    shade.setColorAt(0, ground.lighter(135));
    shade.setColorAt(1, ground);
    p.setPen(QPen(ground.darker(130), 2));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(3, 3, Size - 6, Size - 6), 12, 12);
    QPen white(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(white);
    p.setBrush(Qt::NoBrush);
    switch (which) {
    case StaffIcon::ImportExcel:
    case StaffIcon::ExportExcel: {
        // A sheet with its cells and the direction of the transfer.
        p.setPen(QPen(Qt::white, 3));
        p.drawRect(QRectF(12, 14, 26, 34));
        p.drawLine(QPointF(12, 25), QPointF(38, 25));
        p.drawLine(QPointF(12, 36), QPointF(38, 36));
        p.drawLine(QPointF(25, 14), QPointF(25, 48));
        p.setPen(white);
        if (which == StaffIcon::ImportExcel)
            arrow(p, QPointF(54, 31), QPointF(42, 31));
        else
            arrow(p, QPointF(42, 31), QPointF(54, 31));
        break;
    }
    case StaffIcon::Leave:
        p.setPen(QPen(Qt::white, 3));
        p.drawRoundedRect(QRectF(14, 17, 36, 32), 4, 4);
        p.drawLine(QPointF(14, 27), QPointF(50, 27));
        p.drawLine(QPointF(23, 12), QPointF(23, 20));
        p.drawLine(QPointF(41, 12), QPointF(41, 20));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(22, 33, 8, 8));
        break;
    case StaffIcon::Group:
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        person(p, QPointF(22, 22), 0.85);
        person(p, QPointF(42, 22), 0.85);
        person(p, QPointF(32, 30), 1.0);
        break;
    case StaffIcon::Synchronise: {
        const QRectF ring(16, 16, 32, 32);
        p.drawArc(ring, 30 * 16, 150 * 16);
        p.drawArc(ring, 210 * 16, 150 * 16);
        p.drawPolyline(QList<QPointF>{{11, 26}, {17, 33}, {23, 26}});
        p.drawPolyline(QList<QPointF>{{41, 38}, {47, 31}, {53, 38}});
        break;
    }
    case StaffIcon::SendToDevices:
    case StaffIcon::LoadFromDevices:
        // A time clock and the direction of the transfer.
        p.setPen(QPen(Qt::white, 3));
        p.drawRoundedRect(QRectF(34, 14, 18, 36), 3, 3);
        p.drawRect(QRectF(38, 19, 10, 8));
        p.setPen(white);
        if (which == StaffIcon::SendToDevices)
            arrow(p, QPointF(11, 32), QPointF(29, 32));
        else
            arrow(p, QPointF(29, 32), QPointF(11, 32));
        break;
    case StaffIcon::RemoveFromDevice:
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        person(p, QPointF(25, 22), 1.0);
        p.setPen(white);
        p.drawLine(QPointF(40, 36), QPointF(52, 48));
        p.drawLine(QPointF(52, 36), QPointF(40, 48));
        break;
    case StaffIcon::DeviceStatus:
        p.setPen(QPen(Qt::white, 3));
        p.drawRoundedRect(QRectF(22, 12, 20, 40), 3, 3);
        p.drawRect(QRectF(26, 17, 12, 10));
        p.setBrush(QColor(0x7C, 0xF0, 0x8A));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(32, 41), 4, 4);
        break;
    }
    return QIcon(pixmap);
}

} // namespace kova::staff
