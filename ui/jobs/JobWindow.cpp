#include "ui/jobs/JobWindow.h"

#include "data/JobProgress.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QString elapsedText(qint64 ms)
{
    const qint64 s = ms / 1000;
    return u"Temps écoulé : %1:%2:%3"_s.arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

JobWindow::JobWindow(const QString& title, JobProgress& progress, bool cancellable, QWidget* parent)
    : QDialog(parent), m_progress(progress)
{
    setObjectName(u"F_Travail"_s);
    setWindowTitle(title);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setMinimumWidth(520);
    setStyleSheet(u"QDialog#F_Travail { background: #F6F8FC; }"
                  " QLabel#Title { font-size: 17px; font-weight: bold; color: #1B2F5E; }"
                  " QLabel#Step { font-size: 14px; color: #1B2F5E; }"
                  " QLabel#Count, QLabel#Elapsed { font-size: 12px; color: #56627F; }"
                  " QProgressBar { border: 1px solid #B9C6E4; border-radius: 4px; background: white;"
                  "   height: 18px; text-align: center; color: #1B2F5E; }"
                  " QProgressBar::chunk { background: #4A78D0; border-radius: 3px; }"_s);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(u"Title"_s);
    m_step = new QLabel(this);
    m_step->setObjectName(u"Step"_s);
    m_step->setWordWrap(true);
    m_step->setMinimumHeight(40);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(u"Progression"_s);
    m_bar->setRange(0, 0);
    m_count = new QLabel(this);
    m_count->setObjectName(u"Count"_s);
    m_elapsed = new QLabel(elapsedText(0), this);
    m_elapsed->setObjectName(u"Elapsed"_s);
    m_cancel = new QPushButton(u"Annuler"_s, this);
    m_cancel->setObjectName(u"B_Annuler_Travail"_s);
    m_cancel->setVisible(cancellable);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &JobWindow::askCancel);

    auto* counts = new QHBoxLayout;
    counts->addWidget(m_count, 1);
    counts->addWidget(m_elapsed);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(m_step);
    layout->addWidget(m_bar);
    layout->addLayout(counts);
    layout->addLayout(buttons);

    m_clock.start();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &JobWindow::refresh);
    timer->start(100);
    refresh();
}

void JobWindow::refresh()
{
    const JobProgress::Snapshot s = m_progress.snapshot();
    m_step->setText(s.step.isEmpty() ? u"Préparation…"_s : s.step);
    if (s.total > 0) {
        // QProgressBar counts in int: scale very large totals.
        const qint64 scale = s.total > 1'000'000'000 ? s.total / 1'000'000 : 1;
        m_bar->setRange(0, int(s.total / scale));
        m_bar->setValue(int(qBound<qint64>(0, s.done, s.total) / scale));
        const QLocale fr(QLocale::French, QLocale::France);
        m_count->setText(u"%1 sur %2"_s.arg(fr.toString(s.done), fr.toString(s.total)));
    } else {
        m_bar->setRange(0, 0);
        m_count->setText(s.done > 0 ? QLocale(QLocale::French, QLocale::France).toString(s.done) : QString());
    }
    m_elapsed->setText(elapsedText(m_clock.elapsed()));
}

void JobWindow::finish()
{
    m_finished = true;
    refresh();
    accept();
}

void JobWindow::askCancel()
{
    if (!m_cancel->isVisible() || !m_cancel->isEnabled())
        return;
    m_cancel->setEnabled(false);
    m_cancel->setText(u"Annulation…"_s);
    emit cancelRequested();
}

void JobWindow::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    askCancel();
}

void JobWindow::closeEvent(QCloseEvent* event)
{
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    askCancel();
}

} // namespace kova
