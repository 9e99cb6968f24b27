#include "ui/ShownProbe.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace kova {

namespace {

class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget& window, std::function<void()> then) : QObject(&window), m_then(std::move(then)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !m_then)
            return false;
        // After this paint has been delivered; queued calls run in the order they were
        // made, which is the order the filters saw the paint.
        QTimer::singleShot(0, watched, std::exchange(m_then, {}));
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

void afterFirstPaint(QWidget& window, std::function<void()> then)
{
    window.installEventFilter(new FirstPaint(window, std::move(then)));
}

void closeWhenShown(QWidget& window)
{
    afterFirstPaint(window, [&window] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        if (auto* dialog = qobject_cast<QDialog*>(&window))
            dialog->reject();
        else
            window.close();
    });
}

bool closeWhenShownAsked()
{
    return qEnvironmentVariableIsSet("KOVA_CLOSE_WHEN_SHOWN");
}

} // namespace kova
