// The export of a grid to a workbook, whatever screen it comes from: a grid without a row
// to show is refused with a message before any dialog, and no file is written.
#include "data/JobHost.h"
#include "platform/RecordingPlatform.h"
#include "tests/support/ScriptedPrompt.h"
#include "ui/TF_T_EXEL.h"

#include <QDir>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

class TestGridExport : public QObject
{
    Q_OBJECT
private slots:
    // The rows cover both outcomes, so the refusals are checked against exports that go through
    // the same steps.
    void refusesAGridWithoutRows_data();
    void refusesAGridWithoutRows();
};

void TestGridExport::refusesAGridWithoutRows_data()
{
    QTest::addColumn<int>("rows");       // in the model
    QTest::addColumn<QString>("search"); // the proxy's filter
    QTest::addColumn<bool>("written");
    QTest::newRow("model without rows") << 0 << QString() << false;
    // The cells read "row 0" to "row 2" and "NOM 0" to "NOM 2", so "zzz" matches none: the model
    // has rows but the grid shows none. "row 1" below keeps exactly one.
    QTest::newRow("every row searched away") << 3 << u"zzz"_s << false;
    QTest::newRow("one row shown") << 3 << u"row 1"_s << true;
    QTest::newRow("every row shown") << 3 << QString() << true;
}

void TestGridExport::refusesAGridWithoutRows()
{
    QFETCH(int, rows);
    QFETCH(QString, search);
    QFETCH(bool, written);
    QStandardItemModel model(rows, 2);
    model.setHorizontalHeaderLabels({u"MATRICULE"_s, u"NOM"_s});
    for (int r = 0; r < rows; ++r) {
        model.setItem(r, 0, new QStandardItem(u"row %1"_s.arg(r)));
        model.setItem(r, 1, new QStandardItem(u"NOM %1"_s.arg(r)));
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // Key column -1 makes the filter search every column.
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterFixedString(search);
    QTableView grid;
    grid.setModel(&proxy);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"grille.xlsx"_s);
    ScriptedPrompt prompt;
    RecordingPlatform platform;
    InlineJobHost jobs;
    prompt.fileAnswers = {file};
    prompt.confirmAnswers = {false};
    // Declared after the services it is given, so it is destroyed before them.
    TF_T_EXEL form(prompt, platform, jobs);
    QCOMPARE(form.tuk_ExportGridToXLSX(u"EFFECTIF"_s, &grid), written);
    QCOMPARE(prompt.unscripted, 0);
    // The disk is looked at as well as the returned value, so a file left behind by a refused
    // export would be noticed.
    QCOMPARE(QFileInfo::exists(file), written);
    if (written) {
        QCOMPARE(prompt.shown.first(), u"save: Transfert vers Excel | *.xlsx (*.xlsx) | EFFECTIF.xlsx"_s);
        QCOMPARE(form.fileName(), file);
    } else {
        // The whole list is compared: the message must be the only prompt, which rules out a save
        // dialog before it.
        QCOMPARE(prompt.shown, QStringList{u"message: Rien à exporter : la grille est vide."_s});
        // Lists the whole folder, to catch a file written under another name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(form.fileName(), QString());
    }
    // Holds for written exports too, where the confirmation was scripted to answer no.
    QCOMPARE(platform.log, QStringList());
}

QTEST_MAIN(TestGridExport)
#include "tst_grid_export.moc"
