#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace kova::test {

// Answers the modal dialogs that a click opens: each queued action runs on the next
// modal dialog shown and is expected to close it. A dialog left open is rejected, so
// a test never waits on a window.
class ModalDriver
{
public:
    using Action = std::function<void(QDialog*)>;

    ModalDriver()
    {
        m_timer.setInterval(15);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    void expect(Action action) { m_actions.append(std::move(action)); }
    int pending() const { return static_cast<int>(m_actions.size()); }
    int handled() const { return m_handled; }
    int leftOpen() const { return m_leftOpen; }

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == m_last)
            return;
        if (m_actions.isEmpty()) {
            ++m_leftOpen;
            dialog->reject();
            return;
        }
        m_last = dialog;
        const Action action = m_actions.takeFirst();
        ++m_handled;
        action(dialog);
        if (m_last && m_last->isVisible()) {
            ++m_leftOpen;
            m_last->reject();
        }
    }

    QTimer m_timer;
    QList<Action> m_actions;
    QPointer<QDialog> m_last;
    int m_handled = 0;
    int m_leftOpen = 0;
};

} // namespace kova::test
