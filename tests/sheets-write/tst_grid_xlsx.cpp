// The grid writer: typed cells, captions, widths, frozen header, files replaced whole.
#include "sheets/read/SheetReader.h"
#include "sheets/write/GridXlsx.h"
#include "tests/support/SheetFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kova;
using namespace kova::sheets;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

// One row of a grid: each cell's typed value (EditRole) and shown text (DisplayRole).
struct GridCell
{
    QVariant value;
    QString text;
};

std::unique_ptr<QStandardItemModel> gridOf(const QStringList& captions, const QList<QList<GridCell>>& rows)
{
    auto model = std::make_unique<QStandardItemModel>(int(rows.size()), int(captions.size()));
    model->setHorizontalHeaderLabels(captions);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            auto* item = new QStandardItem;
            item->setData(rows.at(r).at(c).value, Qt::EditRole);
            item->setData(rows.at(r).at(c).text, Qt::DisplayRole);
            // QStandardItem keeps one value for both roles: the typed one goes under UserRole.
            item->setData(rows.at(r).at(c).value, Qt::UserRole);
            model->setItem(r, c, item);
        }
    return model;
}

QList<Row> readBack(const QString& path)
{
    QString error;
    auto reader = openSheet(path, &error);
    if (!reader)
        qWarning() << error;
    QList<Row> rows;
    Row row;
    while (reader && reader->nextRow(row))
        rows << row;
    return rows;
}

} // namespace

class TestGridXlsx : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writesEachKindOfCell_data();
    void writesEachKindOfCell();
    void headerCaptionsShownColumnsAndRowOrder();
    void layoutFrozenHeaderFittedWidths();
    void replacesTheTargetWhole();
    void failureLeavesNothingBehind();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestGridXlsx::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestGridXlsx::writesEachKindOfCell_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind"); // Cell::Kind
    QTest::addColumn<QString>("asText");
    QTest::addColumn<bool>("dateFormatted");
    QTest::addColumn<QString>("format"); // as openpyxl reads it

    QTest::newRow("staff number as text")
        << QVariant(u"0012"_s) << u"0012"_s << int(Cell::Kind::Text) << u"0012"_s << false << u"General"_s;
    QTest::newRow("whole number") << QVariant(12) << u"12"_s << int(Cell::Kind::Number) << u"12"_s << false
                                  << u"0"_s;
    QTest::newRow("amount with blanks") << QVariant(1600.5) << u"1 600.50"_s << int(Cell::Kind::Number)
                                        << u"1600.5"_s << false << u"#,##0.00"_s;
    QTest::newRow("hours with decimals")
        << QVariant(7.25) << u"7.25"_s << int(Cell::Kind::Number) << u"7.25"_s << false << u"0.00"_s;
    QTest::newRow("check box drawn, value kept")
        << QVariant(1) << QString() << int(Cell::Kind::Number) << u"1"_s << false << u"General"_s;
    QTest::newRow("date") << QVariant(QDate(2025, 6, 3)) << u"03/06/2025"_s << int(Cell::Kind::Number)
                          << u"45811"_s << true << u"dd/mm/yyyy"_s;
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2025, 6, 3), QTime(8, 2), Qt::UTC))
                               << u"03/06/2025 08:02:00"_s << int(Cell::Kind::Number) << u"45811.3347222222"_s
                               << true << u"dd/mm/yyyy hh:mm:ss"_s;
    QTest::newRow("time of day") << QVariant(QTime(8, 30)) << u"08:30:00"_s << int(Cell::Kind::Number)
                                 << u"0.354166666666667"_s << true << u"hh:mm:ss"_s;
    QTest::newRow("duration in ms shown h:mm:ss")
        << QVariant(qint64(30'600'000)) << u"08:30:00"_s << int(Cell::Kind::Number) << u"0.354166666666667"_s
        << true << u"[hh]:mm:ss"_s;
    QTest::newRow("number shown otherwise: its text")
        << QVariant(3) << u"trois"_s << int(Cell::Kind::Text) << u"trois"_s << false << u"General"_s;
    QTest::newRow("empty") << QVariant() << QString() << int(Cell::Kind::Empty) << QString() << false
                           << u"General"_s;
    QTest::newRow("accents") << QVariant(u"Siège Béjaïa"_s) << u"Siège Béjaïa"_s << int(Cell::Kind::Text)
                             << u"Siège Béjaïa"_s << false << u"General"_s;
}

void TestGridXlsx::writesEachKindOfCell()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, asText);
    QFETCH(bool, dateFormatted);
    QFETCH(QString, format);
    auto model = gridOf({u"A"_s}, {{{value, text}}});
    const QString file = m_dir->filePath(u"grid.xlsx"_s);
    GridSheet sheet;
    sheet.model = model.get();
    sheet.valueRole = Qt::UserRole;
    QString error;
    QVERIFY2(writeGridXlsx(sheet, file, &error), qPrintable(error));

    const QList<Row> rows = readBack(file);
    QCOMPARE(rows.size(), kind == int(Cell::Kind::Empty) ? 1 : 2);
    if (kind == int(Cell::Kind::Empty))
        return;
    const Cell& cell = rows.at(1).cell(1);
    QCOMPARE(int(cell.kind), kind);
    QCOMPARE(cell.asText(), asText);
    QCOMPARE(cell.dateFormatted, dateFormatted);
    const QJsonObject json = QJsonDocument::fromJson(readXlsxWithOpenpyxl(file, &error)).object();
    QVERIFY2(!json.isEmpty(), qPrintable(error));
    QCOMPARE(json[u"rows"_s].toArray().at(1).toArray().at(0).toObject()[u"f"_s].toString(), format);
}

void TestGridXlsx::headerCaptionsShownColumnsAndRowOrder()
{
    auto model = gridOf({u"MATRICULE"_s, u"cachée"_s, u"NOM"_s},
                        {{{u"1"_s, u"1"_s}, {u"x"_s, u"x"_s}, {u"B"_s, u"B"_s}},
                         {{u"2"_s, u"2"_s}, {u"y"_s, u"y"_s}, {u"A"_s, u"A"_s}}});
    const QString file = m_dir->filePath(u"grid.xlsx"_s);
    GridSheet sheet;
    sheet.model = model.get();
    sheet.columns = {2, 0};
    sheet.captions = {u"Nom"_s, u"Matricule"_s};
    sheet.rows = {1, 0};
    QString error;
    QVERIFY2(writeGridXlsx(sheet, file, &error), qPrintable(error));
    QStringList lines;
    for (const Row& row : readBack(file))
        lines << row.cell(1).asText() + u'|' + row.cell(2).asText() + u'|' + row.cell(3).asText();
    QCOMPARE(lines, (QStringList{u"Nom|Matricule|"_s, u"A|2|"_s, u"B|1|"_s}));
}

void TestGridXlsx::layoutFrozenHeaderFittedWidths()
{
    auto model = gridOf({u"N"_s, u"ETABLISSEMENT"_s}, {{{u"1"_s, u"1"_s},
                                                        {u"Direction générale des ressources humaines"_s,
                                                         u"Direction générale des ressources humaines"_s}}});
    const QString file = m_dir->filePath(u"grid.xlsx"_s);
    GridSheet sheet;
    sheet.model = model.get();
    sheet.sheetName = u"EFFECTIF"_s;
    QString error;
    QVERIFY2(writeGridXlsx(sheet, file, &error), qPrintable(error));
    const QJsonObject json = QJsonDocument::fromJson(readXlsxWithOpenpyxl(file, &error)).object();
    QVERIFY2(!json.isEmpty(), qPrintable(error));
    QCOMPARE(json[u"sheet"_s].toString(), u"EFFECTIF"_s);
    QCOMPARE(json[u"freeze"_s].toString(), u"A2"_s);
    QCOMPARE(json[u"filter"_s].toString(), u"A1:B2"_s);
    QVERIFY(json[u"rows"_s].toArray().at(0).toArray().at(0).toObject()[u"b"_s].toBool());
    const QJsonObject widths = json[u"widths"_s].toObject();
    // The narrow column keeps a minimum; the wide one fits its longest text.
    QVERIFY2(widths[u"A"_s].toDouble() >= 6 && widths[u"A"_s].toDouble() < 10,
             QJsonDocument(widths).toJson().constData());
    QVERIFY2(widths[u"B"_s].toDouble() >= 42, QJsonDocument(widths).toJson().constData());
}

void TestGridXlsx::replacesTheTargetWhole()
{
    const QString file = m_dir->filePath(u"grid.xlsx"_s);
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("ancien contenu");
    old.close();
    auto model = gridOf({u"A"_s}, {{{u"neuf"_s, u"neuf"_s}}});
    GridSheet sheet;
    sheet.model = model.get();
    QString error;
    QVERIFY2(writeGridXlsx(sheet, file, &error), qPrintable(error));
    QCOMPARE(readBack(file).value(1).cell(1).asText(), u"neuf"_s);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"grid.xlsx"_s});
}

void TestGridXlsx::failureLeavesNothingBehind()
{
    // The target is a folder: the finished workbook cannot take its place.
    const QString target = m_dir->filePath(u"dossier.xlsx"_s);
    QVERIFY(QDir().mkpath(target + u"/dedans"_s));
    auto model = gridOf({u"A"_s}, {{{u"x"_s, u"x"_s}}});
    GridSheet sheet;
    sheet.model = model.get();
    QString error;
    QVERIFY(!writeGridXlsx(sheet, target, &error));
    QVERIFY2(error.contains(u"dossier.xlsx"_s), qPrintable(error));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    QVERIFY(!writeGridXlsx(sheet, m_dir->filePath(u"absent/grid.xlsx"_s), &error));
    QVERIFY2(error.contains(u"grid.xlsx"_s), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestGridXlsx)
#include "tst_grid_xlsx.moc"
