#include "data/TData1.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestDatabase.h"
#include "ui/jobs/JobRunner.h"
#include "ui/jobs/JobSummary.h"
#include "ui/jobs/JobWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// The job runner on a real database: worker thread, own connection, one job at a time,
// the progress window and cancelling.
class TestJobRunner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runsOnWorkerWithItsOwnConnection();
    void refusesASecondJobWhileOneRuns();
    void windowShowsStepCountsAndCannotBeClosed();
    void cancelStopsTheJobAtItsNextStep();
    void reportsAConnectionThatCannotOpen();
    void reportsWhatTheWorkThrows();
    void inlineHostRunsTheSameWork();
    void windowScreenshot();
    void summaryShowsEveryLine();

private:
    std::unique_ptr<TestDatabase> m_db;
    RecordingPlatform m_platform;
    ScriptedPrompt m_prompt;
    std::unique_ptr<TData1> m_data;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<JobRunner> m_runner;
};

void TestJobRunner::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_prompt = ScriptedPrompt();
    m_data = std::make_unique<TData1>(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
    QVERIFY(m_data->connectFirebird(u"127.0.0.1"_s, m_db->file(), nullptr));
    m_window = std::make_unique<QWidget>();
    m_window->show();
    m_runner = std::make_unique<JobRunner>(m_window.get());
    m_data->setJobHost(m_runner.get());
}

void TestJobRunner::cleanup()
{
    m_data->setJobHost(nullptr);
    m_runner.reset();
    m_window.reset();
    m_data.reset();
    m_db.reset();
}

void TestJobRunner::runsOnWorkerWithItsOwnConnection()
{
    QThread* worker = nullptr;
    QString connection;
    int users = -1;
    bool open = false;
    QString error;
    const bool ran = m_data->runJob(
        u"Essai"_s,
        [&](const DbRef& db, JobProgress&) {
            worker = QThread::currentThread();
            connection = db.db.connectionName();
            open = db.db.isOpen();
            QSqlQuery q(db.db);
            if (q.exec(u"SELECT COUNT(*) FROM UTILISATEUR"_s) && q.next())
                users = q.value(0).toInt();
        },
        &error);
    QVERIFY2(ran, qPrintable(error));
    QVERIFY(worker);
    QVERIFY(worker != QThread::currentThread());
    QVERIFY(open);
    QVERIFY(connection != m_data->connectionName());
    QVERIFY(users >= 1);
    QVERIFY(!m_runner->isBusy());
    QVERIFY(!QSqlDatabase::contains(connection)); // released with its thread's job
}

void TestJobRunner::refusesASecondJobWhileOneRuns()
{
    bool secondRan = false;
    bool secondStarted = true;
    QString secondError;
    bool busyDuring = false;
    connect(m_runner.get(), &JobRunner::started, this, [&] {
        busyDuring = m_runner->isBusy();
        secondStarted = m_data->runJob(
            u"Deuxième"_s, [&](const DbRef&, JobProgress&) { secondRan = true; }, &secondError);
    });
    QSemaphore release;
    bool firstRan = false;
    connect(m_runner.get(), &JobRunner::started, this, [&] { release.release(); });
    QVERIFY(m_data->runJob(u"Premier"_s, [&](const DbRef&, JobProgress&) {
        release.acquire();
        firstRan = true;
    }));
    QVERIFY(firstRan);
    QVERIFY(busyDuring);
    QVERIFY(!secondStarted);
    QVERIFY(!secondRan);
    QVERIFY2(secondError.contains(u"Premier"_s), qPrintable(secondError));
}

void TestJobRunner::windowShowsStepCountsAndCannotBeClosed()
{
    QSemaphore stepSet;
    QSemaphore release;
    QString step;
    QString count;
    int barValue = -1;
    bool visibleAfterClose = false;
    bool modal = false;
    connect(m_runner.get(), &JobRunner::started, this, [&] {
        stepSet.acquire();
        JobWindow* window = m_runner->window();
        QVERIFY(window);
        window->refresh();
        step = window->stepLabel()->text();
        count = window->findChild<QLabel*>(u"Count"_s)->text();
        barValue = window->bar()->value();
        modal = window->isModal() && window->isVisible();
        window->close();
        QTest::keyClick(window, Qt::Key_Escape);
        visibleAfterClose = window->isVisible();
        release.release();
    });
    bool cancelSeen = true;
    QVERIFY(m_data->runJob(u"Lecture"_s, [&](const DbRef&, JobProgress& progress) {
        progress.setStep(u"Pointeuse 01 : lecture du journal"_s, 1200);
        progress.setCount(300, 1200);
        stepSet.release();
        release.acquire();
        cancelSeen = progress.cancelRequested();
    }));
    QCOMPARE(step, u"Pointeuse 01 : lecture du journal"_s);
    QCOMPARE(count, u"300 sur %1"_s.arg(QLocale(QLocale::French, QLocale::France).toString(1200)));
    QCOMPARE(barValue, 300);
    QVERIFY(modal);
    QVERIFY(visibleAfterClose);
    // Closing and Escape ask the job to stop; they never pull the window from under it.
    QVERIFY(cancelSeen);
}

void TestJobRunner::cancelStopsTheJobAtItsNextStep()
{
    connect(m_runner.get(), &JobRunner::started, this, [&] {
        QTRY_VERIFY(m_runner->window());
        QTest::mouseClick(m_runner->window()->cancelButton(), Qt::LeftButton);
        QVERIFY(!m_runner->window()->cancelButton()->isEnabled());
    });
    int steps = 0;
    QVERIFY(m_data->runJob(u"Boucle"_s, [&](const DbRef&, JobProgress& progress) {
        while (!progress.cancelRequested() && steps < 100000) {
            ++steps;
            QThread::msleep(1);
        }
    }));
    QVERIFY(steps < 100000);
    QVERIFY(!m_runner->isBusy());
}

void TestJobRunner::reportsAConnectionThatCannotOpen()
{
    TData1 other(m_db->settings(), m_platform, m_prompt, ProgramFolder(m_db->folder()));
    other.setJobHost(m_runner.get());
    QVERIFY(!other.connectFirebird(u"127.0.0.1"_s, m_db->folder() + u"/absente.fdb"_s, nullptr));
    bool ran = false;
    QString error;
    QVERIFY(!other.runJob(
        u"Calcul"_s, [&](const DbRef&, JobProgress&) { ran = true; }, &error));
    QVERIFY(!ran);
    QVERIFY2(error.startsWith(u"Connexion à la base impossible pour « Calcul »"_s), qPrintable(error));
    QVERIFY(!m_runner->isBusy());
}

void TestJobRunner::reportsWhatTheWorkThrows()
{
    QString error;
    QVERIFY(!m_data->runJob(
        u"Import"_s, [](const DbRef&, JobProgress&) { throw std::runtime_error("fichier tronqué"); },
        &error));
    QCOMPARE(error, u"« Import » interrompu : fichier tronqué"_s);
    QVERIFY(!m_runner->isBusy());
}

void TestJobRunner::inlineHostRunsTheSameWork()
{
    m_data->setJobHost(nullptr);
    QThread* worker = nullptr;
    QStringList steps;
    InlineJobHost* host = dynamic_cast<InlineJobHost*>(&m_data->jobs());
    QVERIFY(host);
    host->onStep = [&](const QString& s) { steps << s; };
    bool open = false;
    QVERIFY(m_data->runJob(u"Calcul"_s, [&](const DbRef& db, JobProgress& progress) {
        worker = QThread::currentThread();
        open = db.db.isOpen() && db.db.connectionName() != m_data->connectionName();
        progress.setStep(u"étape 1"_s);
    }));
    QCOMPARE(worker, QThread::currentThread());
    QVERIFY(open);
    QCOMPARE(steps, QStringList{u"étape 1"_s});
}

void TestJobRunner::windowScreenshot()
{
    const QString folder = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (folder.isEmpty())
        QSKIP("KOVA_BUILD_DIR is not set");
    QSemaphore stepSet;
    QSemaphore release;
    bool saved = false;
    connect(m_runner.get(), &JobRunner::started, this, [&] {
        stepSet.acquire();
        m_runner->window()->refresh();
        saved = m_runner->window()->grab().save(folder + u"/screenshots/job_window.png"_s);
        release.release();
    });
    QDir().mkpath(folder + u"/screenshots"_s);
    QVERIFY(m_data->runJob(u"Chargement depuis les pointeuses"_s, [&](const DbRef&, JobProgress& progress) {
        progress.setStep(u"Pointeuse 02 (127.0.0.2:4370) : lecture du journal"_s, 100000);
        progress.setCount(42817, 100000);
        stepSet.release();
        release.acquire();
    }));
    QVERIFY(saved);
}

void TestJobRunner::summaryShowsEveryLine()
{
    const QStringList lines{
        u"Pointeuse 01 (127.0.0.2:4370) : lue, 1204 enregistrement(s) reçu(s), 312 pointage(s) ajouté(s), "
        "892 doublon(s) ignoré(s), 0 rejeté(s), 0 trame(s) erronée(s)"_s,
        u"Pointeuse 02 (127.0.0.3:4370) : non lue (clé de communication refusée)"_s,
        u"Pointeuse 03 (127.0.0.4:4370) : lue, 655 enregistrement(s) reçu(s), 655 pointage(s) ajouté(s), "
        "0 doublon(s) ignoré(s), 0 rejeté(s), 0 trame(s) erronée(s)"_s,
        u"Pointages ajoutés : 967"_s,
        u"Pointages précédents conservés : la pointeuse 02 (clé de communication refusée) n'a pas livré son "
        "journal ; les pointages lus ont été ajoutés sans rien supprimer."_s,
        u"Pointages de remplissage : 1180"_s,
        u"Lignes journalières : 2460"_s,
        u"Lignes mensuelles : 82"_s};
    JobSummary summary(u"Chargement terminé, mais des pointeuses n'ont pas livré leur journal."_s, lines,
                       Prompt::Kind::Warning);
    QCOMPARE(summary.lines()->count(), lines.size());
    QCOMPARE(summary.lines()->item(1)->text(), lines.at(1));
    const QString folder = qEnvironmentVariable("KOVA_BUILD_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder + u"/screenshots"_s);
    summary.show();
    QVERIFY(summary.grab().save(folder + u"/screenshots/job_summary.png"_s));
}

QTEST_MAIN(TestJobRunner)
#include "tst_jobrunner.moc"
