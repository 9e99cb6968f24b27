#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kova {

class JobProgress;

// The modal progress window of a running job: the title, the step, a bar with real
// counts, the elapsed time and "Annuler". It cannot be closed by the user; it closes
// itself when the job ends (finish()).
class JobWindow : public QDialog
{
    Q_OBJECT
public:
    JobWindow(const QString& title, JobProgress& progress, bool cancellable, QWidget* parent = nullptr);

    QLabel* stepLabel() const { return m_step; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Reads the job's progress now (the window does it ten times a second).
    void refresh();

public slots:
    void finish();

signals:
    void cancelRequested();

protected:
    void reject() override; // Escape and the close button ask to cancel
    void closeEvent(QCloseEvent* event) override;

private:
    void askCancel();

    JobProgress& m_progress;
    QLabel* m_step;
    QLabel* m_count;
    QLabel* m_elapsed;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QElapsedTimer m_clock;
    bool m_finished = false;
};

} // namespace kova
