#include "ui/ShownProbe.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace kova {

namespace {

class ShownProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_seen)
            return false;
        m_seen = true;
        // After this paint has been delivered.
        QTimer::singleShot(0, watched, [watched] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            if (auto* dialog = qobject_cast<QDialog*>(watched))
                dialog->reject();
            else if (auto* widget = qobject_cast<QWidget*>(watched))
                widget->close();
        });
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

void closeWhenShown(QWidget& window)
{
    window.installEventFilter(new ShownProbe(&window));
}

bool closeWhenShownAsked()
{
    return qEnvironmentVariableIsSet("KOVA_CLOSE_WHEN_SHOWN");
}

} // namespace kova
