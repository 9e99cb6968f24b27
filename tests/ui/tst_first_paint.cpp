// Work deferred until a window is on screen: it runs once, after the first paint, the
// hook installed last first (so the start-up probe speaks before the main window is built).
#include "ui/ShownProbe.h"

#include <QDialog>
#include <QLabel>
#include <QPaintEvent>
#include <QVBoxLayout>
#include <QtTest>

using namespace kova;
using namespace Qt::StringLiterals;

namespace {

class PaintCounter : public QObject
{
public:
    using QObject::QObject;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestFirstPaint : public QObject
{
    Q_OBJECT
private slots:
    void runsOnceAfterThePaintLastInstalledFirst();
    void runsNothingForAWindowNeverShown();
};

void TestFirstPaint::runsOnceAfterThePaintLastInstalledFirst()
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(u"Connexion"_s));
    auto* counter = new PaintCounter(&dialog);
    dialog.installEventFilter(counter);
    QStringList ran;
    QList<int> paintsSeen;
    afterFirstPaint(dialog, [&] {
        ran << u"built"_s;
        paintsSeen << counter->paints;
        dialog.update(); // a later paint runs nothing again
        QTimer::singleShot(0, &dialog, &QDialog::accept);
    });
    afterFirstPaint(dialog, [&] {
        ran << u"shown"_s;
        paintsSeen << counter->paints;
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(ran, (QStringList{u"shown"_s, u"built"_s}));
    QCOMPARE(paintsSeen.size(), 2);
    QVERIFY(paintsSeen.first() >= 1);
}

void TestFirstPaint::runsNothingForAWindowNeverShown()
{
    bool ran = false;
    {
        QDialog dialog;
        afterFirstPaint(dialog, [&] { ran = true; });
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QVERIFY(!ran);
}

QTEST_MAIN(TestFirstPaint)
#include "tst_first_paint.moc"
