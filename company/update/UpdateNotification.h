#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QPushButton;

namespace kova {

// The desktop alert that announces a new version: it slides in at the bottom right of
// the screen over 600 ms, stays 10 seconds, and carries one download button.
class UpdateNotification : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateNotification(const QString& title, QWidget* parent = nullptr);

    void popup(const QString& version);
    QString text() const;
    QPushButton* downloadButton() const { return m_download; }

    int slideMs = 600;
    int stayMs = 10000;

signals:
    void downloadRequested();

private:
    QLabel* m_text = nullptr;
    QPushButton* m_download = nullptr;
    QPointer<QPropertyAnimation> m_slide;
    QTimer m_stay;
};

} // namespace kova
