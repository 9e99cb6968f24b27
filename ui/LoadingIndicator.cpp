#include "ui/LoadingIndicator.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace kova {

namespace {
QPointer<TfrmLoading>& slot()
{
    static QPointer<TfrmLoading> indicator;
    return indicator;
}
constexpr int Dots = 12;
} // namespace

TfrmLoading::TfrmLoading()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint),
      m_timer(new QTimer(this))
{
    setObjectName(u"frmLoading"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(263, 123);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % Dots;
        update();
    });
    m_timer->start();
}

void TfrmLoading::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xFF, 0xFF, 0xFF));
    p.setPen(QColor(0xB9, 0xCE, 0xFF));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QPointF centre = QRectF(rect()).center();
    const double radius = 34;
    for (int i = 0; i < Dots; ++i) {
        const double angle = 2 * M_PI * i / Dots;
        const int age = (m_step - i + Dots) % Dots; // 0: the leading dot
        QColor colour(0x1F, 0x5F, 0xD0);
        colour.setAlphaF(1.0 - age / double(Dots) * 0.85);
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        const double size = age == 0 ? 6.5 : 5;
        p.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), size, size);
    }
}

void ShowLoading(bool show, const QString&)
{
    QPointer<TfrmLoading>& indicator = slot();
    if (indicator) {
        indicator->close(); // deletes itself
        indicator = nullptr;
    }
    if (!show || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    indicator = new TfrmLoading;
    indicator->show();
    indicator->repaint();
}

QWidget* currentLoadingIndicator()
{
    return slot();
}

} // namespace kova
