#include "data/connect/ConnecterArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kova::art {

namespace {

// Every picture is drawn on a 100 x 100 grid.
struct Palette
{
    QColor main;
    QColor dark;
    QColor light;
};

Palette paletteOf(bool active, const QColor& main, const QColor& dark)
{
    if (!active)
        return {colour::Inactive, QColor(0x8E, 0x98, 0xA6), QColor(0xE9, 0xEC, 0xF1)};
    return {main, dark, main.lighter(160)};
}

void badge(QPainter& p, bool active)
{
    if (!active)
        return;
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(colour::Success);
    p.drawEllipse(QPointF(80, 78), 15, 15);
    QPainterPath tick;
    tick.moveTo(73, 78);
    tick.lineTo(78.5, 84);
    tick.lineTo(88, 72);
    p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void drawMonitor(QPainter& p, bool active)
{
    const Palette c = paletteOf(active, QColor(0x2F, 0x80, 0xED), colour::Ink);
    p.setPen(Qt::NoPen);
    p.setBrush(c.dark);
    p.drawRect(QRectF(44, 66, 12, 14));
    p.drawRoundedRect(QRectF(28, 78, 44, 7), 3, 3);
    p.drawRoundedRect(QRectF(8, 14, 84, 56), 7, 7);
    QLinearGradient screen(0, 20, 0, 64);
    screen.setColorAt(0, c.light);
    screen.setColorAt(1, c.main);
    p.setBrush(screen);
    p.drawRoundedRect(QRectF(14, 20, 72, 44), 3, 3);
    QColor glare(Qt::white);
    glare.setAlphaF(0.28);
    p.setBrush(glare);
    p.drawPolygon(QPolygonF({QPointF(14, 20), QPointF(52, 20), QPointF(30, 64), QPointF(14, 64)}));
    badge(p, active);
}

void drawNetwork(QPainter& p, bool active)
{
    const Palette c = paletteOf(active, QColor(0x0F, 0x9D, 0x8A), QColor(0x0B, 0x5E, 0x55));
    p.setPen(QPen(c.dark, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 50), QPointF(50, 66));
    p.drawLine(QPointF(18, 66), QPointF(82, 66));
    for (qreal x : {18.0, 50.0, 82.0})
        p.drawLine(QPointF(x, 66), QPointF(x, 74));
    p.setPen(Qt::NoPen);
    for (int unit = 0; unit < 2; ++unit) {
        const QRectF box(26, 8 + unit * 21, 48, 18);
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, c.main.lighter(120));
        g.setColorAt(1, c.main);
        p.setBrush(g);
        p.drawRoundedRect(box, 4, 4);
        p.setBrush(active ? QColor(0xB8, 0xF5, 0xC9) : c.light);
        p.drawEllipse(QPointF(box.right() - 9, box.center().y()), 3, 3);
        p.setBrush(c.dark);
        p.drawRoundedRect(QRectF(box.left() + 7, box.center().y() - 2, 22, 4), 2, 2);
    }
    p.setBrush(c.dark);
    for (qreal x : {18.0, 50.0, 82.0})
        p.drawRoundedRect(QRectF(x - 9, 74, 18, 13), 3, 3);
    badge(p, active);
}

void drawGlobe(QPainter& p, bool active)
{
    const Palette c = paletteOf(active, QColor(0x2F, 0x80, 0xED), colour::BrandDark);
    const QPointF centre(48, 48);
    QRadialGradient fill(QPointF(38, 36), 48);
    fill.setColorAt(0, c.light);
    fill.setColorAt(1, c.main);
    p.setPen(QPen(c.dark, 3.5));
    p.setBrush(fill);
    p.drawEllipse(centre, 38, 38);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 210), 3));
    p.drawEllipse(centre, 16, 38);
    p.drawLine(QPointF(48, 10), QPointF(48, 86));
    p.drawLine(QPointF(10, 48), QPointF(86, 48));
    p.drawArc(QRectF(14, 14, 68, 30), 20 * 16, 140 * 16);
    p.drawArc(QRectF(14, 52, 68, 30), 200 * 16, 140 * 16);
    badge(p, active);
}

void drawLogin(QPainter& p, bool active)
{
    const Palette c = paletteOf(active, colour::Success, QColor(0x14, 0x6E, 0x4A));
    QLinearGradient g(0, 4, 0, 96);
    g.setColorAt(0, c.main.lighter(115));
    g.setColorAt(1, c.main);
    p.setPen(QPen(QColor(255, 255, 255, 230), 4));
    p.setBrush(g);
    p.drawEllipse(QPointF(50, 50), 45, 45);
    QPainterPath door;
    door.moveTo(52, 26);
    door.lineTo(70, 26);
    door.lineTo(70, 74);
    door.lineTo(52, 74);
    QPainterPath arrow;
    arrow.moveTo(26, 50);
    arrow.lineTo(58, 50);
    arrow.moveTo(46, 38);
    arrow.lineTo(58, 50);
    arrow.lineTo(46, 62);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(door);
    p.drawPath(arrow);
}

void drawPower(QPainter& p, bool active)
{
    const QColor ink = active ? colour::Danger : colour::Inactive;
    p.setPen(QPen(ink, 10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(16, 20, 68, 68), 125 * 16, 290 * 16);
    p.drawLine(QPointF(50, 10), QPointF(50, 48));
}

void drawClock(QPainter& p, bool active)
{
    const Palette c = paletteOf(active, colour::Brand, colour::BrandDark);
    p.setPen(QPen(c.main, 7));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(50, 50), 42, 42);
    p.setPen(QPen(c.dark, 4, Qt::SolidLine, Qt::RoundCap));
    for (int h = 0; h < 12; h += 3) {
        p.save();
        p.translate(50, 50);
        p.rotate(h * 30);
        p.drawLine(QPointF(0, -34), QPointF(0, -28));
        p.restore();
    }
    p.setPen(QPen(c.dark, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 50), QPointF(50, 26));
    p.drawLine(QPointF(50, 50), QPointF(66, 58));
    p.setPen(Qt::NoPen);
    p.setBrush(active ? colour::Success : c.dark);
    p.drawEllipse(QPointF(50, 50), 6, 6);
}

void drawEye(QPainter& p, bool active)
{
    const QColor ink = active ? colour::Ink : colour::Inactive;
    QPainterPath lid;
    lid.moveTo(8, 50);
    lid.quadTo(50, 8, 92, 50);
    lid.quadTo(50, 92, 8, 50);
    p.setPen(QPen(ink, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(lid);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(50, 50), 13, 13);
}

void drawFlame(QPainter& p, bool active)
{
    const Palette c = paletteOf(active, QColor(0xF2, 0x8C, 0x28), QColor(0xC2, 0x41, 0x1A));
    QPainterPath outer;
    outer.moveTo(50, 6);
    outer.cubicTo(62, 28, 84, 40, 80, 66);
    outer.cubicTo(77, 84, 64, 94, 50, 94);
    outer.cubicTo(34, 94, 20, 82, 20, 64);
    outer.cubicTo(20, 46, 34, 38, 38, 22);
    outer.cubicTo(44, 32, 44, 40, 42, 48);
    outer.cubicTo(52, 40, 54, 24, 50, 6);
    QLinearGradient g(0, 6, 0, 94);
    g.setColorAt(0, c.main.lighter(115));
    g.setColorAt(1, c.dark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(outer);
    QPainterPath inner;
    inner.moveTo(50, 50);
    inner.cubicTo(60, 62, 66, 70, 62, 80);
    inner.cubicTo(58, 88, 42, 88, 38, 80);
    inner.cubicTo(34, 70, 44, 64, 50, 50);
    p.setBrush(active ? QColor(0xFF, 0xE0, 0x8A) : c.light);
    p.drawPath(inner);
}

void drawCylinder(QPainter& p, bool active, const QColor& main)
{
    const Palette c = paletteOf(active, main, main.darker(160));
    QLinearGradient g(14, 0, 86, 0);
    g.setColorAt(0, c.main);
    g.setColorAt(0.45, c.main.lighter(130));
    g.setColorAt(1, c.dark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(QRectF(14, 20, 72, 62));
    p.drawEllipse(QRectF(14, 70, 72, 22));
    p.setBrush(c.light);
    p.drawEllipse(QRectF(14, 9, 72, 22));
    p.setPen(QPen(QColor(255, 255, 255, 170), 3));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(14, 31, 72, 22), 180 * 16, 180 * 16);
    p.drawArc(QRectF(14, 51, 72, 22), 180 * 16, 180 * 16);
}

} // namespace

QPixmap picture(Picture which, bool active, int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);
    switch (which) {
    case Picture::PC:
        drawMonitor(p, active);
        break;
    case Picture::Lan:
        drawNetwork(p, active);
        break;
    case Picture::Net:
        drawGlobe(p, active);
        break;
    case Picture::Login:
        drawLogin(p, active);
        break;
    case Picture::Quit:
        drawPower(p, active);
        break;
    case Picture::Clock:
        drawClock(p, active);
        break;
    case Picture::Eye:
        drawEye(p, active);
        break;
    case Picture::Firebird:
        drawFlame(p, active);
        break;
    case Picture::SqlServer:
        drawCylinder(p, active, QColor(0xC4, 0x3B, 0x3B));
        break;
    case Picture::Database:
        drawCylinder(p, active, QColor(0x5B, 0x6B, 0x7F));
        break;
    }
    return pixmap;
}

QIcon icon(Picture which, int size)
{
    QIcon result;
    result.addPixmap(picture(which, true, size), QIcon::Normal);
    result.addPixmap(picture(which, true, size), QIcon::Active);
    result.addPixmap(picture(which, false, size), QIcon::Disabled);
    return result;
}

} // namespace kova::art
