#pragma once

#include <QString>
#include <QWidget>

class QTimer;

namespace kova {

// ShowLoading(true) shows a small borderless window with an animated ring of dots,
// painted at once so that it is visible before the caller's long work starts;
// ShowLoading(false) destroys it. One indicator exists at a time. The text is accepted
// and not shown. Nothing here waits, so it never blocks a test.
void ShowLoading(bool show, const QString& text = {});
// The indicator on screen, if any (for tests).
QWidget* currentLoadingIndicator();

// Shows the indicator for the life of the guard.
class LoadingGuard
{
public:
    explicit LoadingGuard(const QString& text = {}) { ShowLoading(true, text); }
    ~LoadingGuard() { ShowLoading(false); }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;
};

class TfrmLoading : public QWidget
{
    Q_OBJECT
public:
    TfrmLoading();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_step = 0;
};

} // namespace kova
