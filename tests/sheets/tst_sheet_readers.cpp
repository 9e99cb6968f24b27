#include "sheets/import/CellValues.h"
#include "sheets/read/CsvReader.h"
#include "sheets/read/SheetReader.h"
#include "tests/sheets/ReaderWorkbooks.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace kova::sheets;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kNs = QByteArray("xmlns=\"") + kMainNs + "\"";

QByteArray sheetXml(const QByteArray& rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet " + kNs +
           "><dimension ref=\"A1\"/><sheetData>" + rows +
           "</sheetData><pageMargins left=\"0.7\"/></worksheet>";
}

QByteArray stylesXml(const QByteArray& numFmts, const QList<int>& cellFormats)
{
    QByteArray xfs;
    for (int id : cellFormats)
        xfs += "<xf numFmtId=\"" + QByteArray::number(id) + "\" fontId=\"0\" applyNumberFormat=\"1\"/>";
    return "<styleSheet " + kNs + "><numFmts>" + numFmts +
           "</numFmts><cellStyleXfs count=\"1\"><xf numFmtId=\"22\"/></cellStyleXfs><cellXfs>" + xfs +
           "</cellXfs></styleSheet>";
}

// One row as the tests compare it: "row: cell|cell|…", a date cell as "@yyyy-MM-dd HH:mm:ss".
QString dump(const Row& row, bool system1904)
{
    QStringList cells;
    for (const Cell& cell : row.cells) {
        if (cell.kind == Cell::Kind::Number && cell.dateFormatted) {
            const std::optional<QDateTime> at = dateTimeFromSerial(cell.number, system1904);
            cells << (at ? u"@"_s + at->toString(u"yyyy-MM-dd HH:mm:ss"_s) : u"@?"_s);
        } else {
            cells << cell.asText();
        }
    }
    return QString::number(row.number) + u": "_s + cells.join(u'|');
}

// Every row of the file, or the error that stopped it.
QStringList readAll(const QString& path, bool* system1904, QString* error)
{
    QStringList rows;
    const std::unique_ptr<SheetReader> reader = openSheet(path, error);
    if (!reader)
        return rows;
    *system1904 = reader->uses1904Dates();
    Row row;
    while (reader->nextRow(row))
        rows << dump(row, reader->uses1904Dates());
    *error = reader->error();
    return rows;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QStringList kProducerRows = {
    u"1: Matricule|Date/Temps|Date|Heure|Nom|Présent"_s,
    u"2: 12|@2025-06-03 08:02:00|||Élodie Dupré|1"_s,
    u"3: A-7||@2024-02-29 00:00:00|@1899-12-30 17:30:15|12.5|0"_s,
    u"5: 123456789||||après le trou"_s,
};

} // namespace

// The three readers against files of several producers, and the files they refuse.
class TestSheetReaders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsFile_data();
    void readsFile();
    void refusesBadFile_data();
    void refusesBadFile();
    void detectsSeparatorAndEncoding_data();
    void detectsSeparatorAndEncoding();
    void readsLargeSheetAcrossChunks();
    void dateTimeFromSerialFollowsExcel_data();
    void dateTimeFromSerialFollowsExcel();
    void serialRoundTrips();
    void numberTextIsDecimal_data();
    void numberTextIsDecimal();
    void blankIsToldWithoutText_data();
    void blankIsToldWithoutText();

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    void zipFile(const QString& name, const Parts& parts);
    void makeHandWrittenFiles();
    void makeCsvFiles();
    void makeBadFiles();

    QTemporaryDir m_dir;
};

void TestSheetReaders::zipFile(const QString& name, const Parts& parts)
{
    QString error;
    QVERIFY2(writeZip(file(name), parts, &error), qPrintable(error));
}

void TestSheetReaders::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(writeWithXlsxWriter(file(u"xlsxwriter.xlsx"_s), false, &error), qPrintable(error));
    QVERIFY2(writeWithXlsxWriter(file(u"xlsxwriter-inline.xlsx"_s), true, &error), qPrintable(error));
    QVERIFY2(writeWithOpenpyxl(file(u"openpyxl.xlsx"_s), false, &error), qPrintable(error));
    QVERIFY2(writeWithOpenpyxl(file(u"openpyxl-1904.xlsx"_s), true, &error), qPrintable(error));
    makeHandWrittenFiles();
    makeCsvFiles();
    makeBadFiles();
}

void TestSheetReaders::makeHandWrittenFiles()
{
    // Inline strings, rich-text runs, phonetic runs left out, escaped characters.
    zipFile(
        u"hand-inline.xlsx"_s,
        packageParts(
            sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Matricule</t></is></c>"
                     "<c r=\"B1\" t=\"inlineStr\"><is><r><t>Nom </t></r><r><rPr><b/></rPr>"
                     "<t xml:space=\"preserve\">complet </t></r><rPh sb=\"0\" eb=\"1\"><t>ignoré</t></rPh>"
                     "</is></c></row>"
                     "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>007</t></is></c>"
                     "<c r=\"B2\" t=\"inlineStr\"><is><t>L&amp;A_x0009_tab &lt;x&gt;</t></is></c></row>"),
            {}));

    // The 1904 date system: serial numbers under date styles, and ISO dates of type "d".
    PackageOptions dates;
    dates.date1904 = true;
    dates.styles = stylesXml("<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy hh:mm\"/>", {0, 14, 164, 21});
    zipFile(u"hand-1904.xlsx"_s,
            packageParts(sheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" "
                                  "s=\"2\"><v>44349.334722222222</v></c>"
                                  "<c r=\"C1\" s=\"3\"><v>0.5</v></c><c r=\"D1\"><v>44349</v></c>"
                                  "<c r=\"E1\" t=\"d\"><v>2025-06-03T08:02:00</v></c></row>"),
                         dates));

    // Shared strings stored after the sheet, rich runs in the table.
    PackageOptions last;
    last.sharedStrings = "<sst " + kNs +
                         " count=\"3\" uniqueCount=\"3\"><si><t>Matricule</t></si>"
                         "<si><r><t>Éli</t></r><r><rPr><i/></rPr><t>ane</t></r></si><si><t/></si></sst>";
    last.sharedStringsLast = true;
    zipFile(u"hand-shared-last.xlsx"_s,
            packageParts(
                sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                         "<row r=\"2\"><c r=\"A2\"><v>5</v></c><c r=\"B2\" t=\"s\"><v>2</v></c>"
                         "<c r=\"C2\" t=\"s\"><v>1</v></c></row>"),
                last));

    // Missing cells and rows, cells without a reference (they follow the previous one), a row
    // without a number, cells out of column order, a reference without its row.
    zipFile(
        u"hand-sparse.xlsx"_s,
        packageParts(
            sheetXml(
                "<row r=\"1\" spans=\"1:5\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>3</v></c></row>"
                "<row r=\"3\"><c><v>31</v></c><c><v>32</v></c><c r=\"E3\"><v>35</v></c><c><v>36</v></c></row>"
                "<row><c r=\"C4\"><v>43</v></c><c r=\"A4\"><v>41</v></c></row>"
                "<row><c r=\"B\"><v>52</v></c></row>"
                "<row r=\"7\" ht=\"20\" customHeight=\"1\"/>"
                "<row><c r=\"A9\"><v>91</v></c></row>"),
            {}));

    // Booleans, errors, formulas' cached values, which number formats are dates.
    PackageOptions formats;
    formats.styles = stylesXml("<numFmt numFmtId=\"164\" formatCode=\"0&quot; d&quot;\"/>"
                               "<numFmt numFmtId=\"165\" formatCode=\"[Red]0.00\"/>"
                               "<numFmt numFmtId=\"166\" formatCode=\"[h]:mm\"/>"
                               "<numFmt numFmtId=\"167\" formatCode=\"yyyy\\-mm\\-dd\"/>"
                               "<numFmt numFmtId=\"168\" formatCode=\"_-* #,##0.00\\ _€_-\"/>",
                               {0, 164, 165, 166, 167, 168, 22, 2});
    zipFile(u"hand-formats.xlsx"_s,
            packageParts(
                sheetXml("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>0</v></c>"
                         "<c r=\"C1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"D1\"><f>1+1</f><v>2</v></c>"
                         "<c r=\"E1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c><c r=\"F1\" "
                         "t=\"e\"><f>NA()</f><v>#N/A</v></c></row>"
                         "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>3</v></c><c r=\"B2\" s=\"2\"><v>-1.25</v></c>"
                         "<c r=\"C2\" s=\"3\"><v>1.5</v></c><c r=\"D2\" s=\"4\"><v>45811</v></c>"
                         "<c r=\"E2\" s=\"5\"><v>1234.5</v></c><c r=\"F2\" s=\"6\"><v>45811.75</v></c>"
                         "<c r=\"G2\" s=\"7\"><v>0.1</v></c><c r=\"H2\" s=\"99\"><v>7</v></c></row>"),
                formats));

    // What the sheet scanner reads specially: empty elements, CDATA, references in every part,
    // line ends, blanks around a value.
    PackageOptions forms;
    forms.sharedStrings =
        "<sst " + kNs + "><si><t>a&amp;b &#233;</t></si><si><t><![CDATA[<x>]]></t></si></sst>";
    zipFile(
        u"hand-scanner-forms.xlsx"_s,
        packageParts(sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                              "<c r=\"C1\"/><c r=\"D1\" s=\"0\" /><c r=\"E1\" t=\"inlineStr\"><is><t>"
                              "<![CDATA[a<b>&amp;]]></t></is></c></row>"
                              "<row r=\"2\"><c r=\"A2\" t=\"str\"><v>&#x41;&#66;&lt;</v></c>"
                              "<c r=\"B2\"><v> 12 </v></c><c r=\"C2\" t=\"inlineStr\"><is><t>"
                              "l1&#13;&#10;l2\r\nl3</t></is></c><c r=\"D2\"><v/></c>"
                              "<c r=\"E2\" t=\"b\"><v>true</v></c></row>"),
                     forms));

    // A sheet written in UTF-16, as its byte order mark says.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray utf16Sheet = utf16.encode(
        QString::fromUtf8(sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Élodie</t></is></c>"
                                   "<c r=\"B1\"><v>3</v></c></row>"))
            .replace(u"UTF-8"_s, u"UTF-16"_s));
    zipFile(u"hand-utf16.xlsx"_s, packageParts(utf16Sheet, {}));

    // A workbook under another name with absolute targets, whose first sheet is hidden.
    const QByteArray rel = kRelNs;
    zipFile(u"hand-hidden-first.xlsx"_s,
            {{u"_rels/.rels"_s,
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"r1\" Type=\"" +
                  rel +
                  "/officeDocument\" Target=\"/book/livre.xml\"/>"
                  "</Relationships>"},
             {u"book/livre.xml"_s,
              "<x:workbook xmlns:x=\"" + QByteArray(kMainNs) + "\" xmlns:r=\"" + rel +
                  "\"><x:sheets><x:sheet name=\"Cachée\" sheetId=\"1\" state=\"hidden\" r:id=\"a\"/>"
                  "<x:sheet name=\"Vue\" sheetId=\"2\" r:id=\"b\"/></x:sheets></x:workbook>"},
             {u"book/_rels/livre.xml.rels"_s,
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"a\" Type=\"" +
                  rel +
                  "/worksheet\" Target=\"/book/s/cachee.xml\"/>"
                  "<Relationship Id=\"b\" Type=\"" +
                  rel + "/worksheet\" Target=\"s/vue%201.xml\"/></Relationships>"},
             {u"book/s/cachee.xml"_s, sheetXml("<row r=\"1\"><c r=\"A1\"><v>0</v></c></row>")},
             {u"book/s/vue 1.xml"_s,
              "<x:worksheet xmlns:x=\"" + QByteArray(kMainNs) +
                  "\"><x:sheetData><x:row r=\"2\"><x:c r=\"B2\" t=\"inlineStr\"><x:is><x:t>vue</x:t>"
                  "</x:is></x:c></x:row></x:sheetData></x:worksheet>"}});
}

void TestSheetReaders::makeCsvFiles()
{
    const QString text = u"Matricule;Nom;Date/Temps\r\n12;\"Dupré; \"\"Élodie\"\"\";03/06/2025 08:02:00\r\n"
                         u"A-7;\"sur\ndeux lignes\";\r\n\r\n;vide devant;\r\n13;12,5;fin"_s;
    QVERIFY(writeBytes(file(u"utf8-semicolon.csv"_s), text.toUtf8()));
    QVERIFY(writeBytes(file(u"utf8bom-comma.csv"_s),
                       "\xEF\xBB\xBF" +
                           QString(text).replace(u';', u',').replace(u"12,5"_s, u"\"12,5\""_s).toUtf8()));
    QStringEncoder latin1(QStringConverter::Latin1); // the text's letters are the same in Windows-1252
    QVERIFY(writeBytes(file(u"cp1252-tab.csv"_s),
                       latin1.encode(QString(text).replace(u';', u'\t')) + "\t\x80\n"));
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QVERIFY(writeBytes(file(u"utf16-tab.csv"_s), utf16.encode(u"Matricule\tNom\r\n12\tÉlodie\r\n"_s)));
}

void TestSheetReaders::makeBadFiles()
{
    QFile good(file(u"xlsxwriter.xlsx"_s));
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    QVERIFY(writeBytes(file(u"cut.xlsx"_s), bytes.left(bytes.size() / 2)));
    // The deflated sheet data damaged: the sheet part is the largest stream of the file.
    QByteArray damaged = bytes;
    const qsizetype sheetAt = damaged.indexOf("worksheets/sheet1.xml") + 30;
    for (qsizetype i = sheetAt; i < sheetAt + 40 && i < damaged.size(); ++i)
        damaged[i] = char(damaged[i] ^ 0x5A);
    QVERIFY(writeBytes(file(u"damaged.xlsx"_s), damaged));

    QByteArray random(4096, Qt::Uninitialized);
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = char(QRandomGenerator::global()->bounded(256));
    QVERIFY(writeBytes(file(u"random.xlsx"_s), random));
    QVERIFY(writeBytes(file(u"random.xls"_s), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + random));
    QVERIFY(writeBytes(file(u"empty.xlsx"_s), QByteArray()));
    zipFile(u"no-workbook.xlsx"_s, {{u"word/document.xml"_s, "<document/>"}});
    zipFile(u"truncated-xml.xlsx"_s,
            packageParts(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>").left(150), {}));
    zipFile(u"bad-xml.xlsx"_s, packageParts(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</c></row>"), {}));
    zipFile(
        u"bad-number.xlsx"_s,
        packageParts(
            sheetXml(
                "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"12\"><c r=\"C12\"><v>1,5</v></c></row>"),
            {}));
    PackageOptions strings;
    strings.sharedStrings = "<sst " + kNs + "><si><t>a</t></si></sst>";
    zipFile(u"bad-shared-index.xlsx"_s,
            packageParts(sheetXml("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>5</v></c></row>"), strings));
    zipFile(u"rows-out-of-order.xlsx"_s,
            packageParts(
                sheetXml(
                    "<row r=\"5\"><c r=\"A5\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\"><v>1</v></c></row>"),
                {}));
    zipFile(u"beyond-xfd.xlsx"_s,
            packageParts(sheetXml("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), {}));
    zipFile(u"huge-cell.xlsx"_s,
            packageParts(sheetXml("<row r=\"4\"><c r=\"B4\" t=\"inlineStr\"><is><t>" +
                                  QByteArray(kMaxCellChars + 1, 'x') + "</t></is></c></row>"),
                         {}));
    zipFile(u"bad-utf8.xlsx"_s,
            packageParts(
                sheetXml("<row r=\"3\"><c r=\"D3\" t=\"inlineStr\"><is><t>\xC3\x28</t></is></c></row>"), {}));
    QVERIFY(writeBytes(file(u"open-quote.csv"_s), "a;b\n1;\"jamais fermé\n2;3\n"));
    QVERIFY(writeBytes(file(u"late-bad-utf8.csv"_s),
                       "a;b\n" + QByteArray("x;y\n").repeated(300000) + "\xC3\x28;z\n"));
}

void TestSheetReaders::readsFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("system1904");
    QTest::addColumn<QStringList>("rows");

    QStringList writerRows = kProducerRows;
    writerRows[0] += u"|Somme"_s;
    writerRows[1] += u"|24"_s;
    writerRows[2] += u"|AB"_s;
    QTest::newRow("libxlsxwriter, shared strings") << file(u"xlsxwriter.xlsx"_s) << false << writerRows;
    QTest::newRow("libxlsxwriter, inline strings")
        << file(u"xlsxwriter-inline.xlsx"_s) << false << writerRows;
    QTest::newRow("openpyxl") << file(u"openpyxl.xlsx"_s) << false << kProducerRows;
    QStringList rows1904 = kProducerRows;
    rows1904[2].replace(u"1899-12-30"_s, u"1904-01-01"_s);
    QTest::newRow("openpyxl, 1904 dates") << file(u"openpyxl-1904.xlsx"_s) << true << rows1904;

    const QString data = qEnvironmentVariable("KOVA_TEST_DATA") + u"/sheets/"_s;
    QStringList xlsRows = kProducerRows;
    xlsRows[0].chop(u"|Présent"_s.size());
    xlsRows[1].chop(2);
    xlsRows[2].chop(2);
    QTest::newRow("xls (xlwt)") << data + u"punches.xls"_s << false << xlsRows;
    xlsRows[2].replace(u"1899-12-30"_s, u"1904-01-01"_s);
    QTest::newRow("xls (xlwt), 1904 dates") << data + u"punches-1904.xls"_s << true << xlsRows;

    QTest::newRow("inline and rich text")
        << file(u"hand-inline.xlsx"_s) << false
        << QStringList{u"1: Matricule|Nom complet "_s, u"2: 007|L&A\ttab <x>"_s};
    QTest::newRow("1904 dates") << file(u"hand-1904.xlsx"_s) << true
                                << QStringList{
                                       u"1: @1904-01-01 00:00:00|@2025-06-03 08:02:00|@1904-01-01 12:00:00|"
                                       u"44349|@2025-06-03 08:02:00"_s};
    QTest::newRow("shared strings after the sheet")
        << file(u"hand-shared-last.xlsx"_s) << false
        << QStringList{u"1: Matricule|Éliane"_s, u"2: 5||Éliane"_s};
    QTest::newRow("sparse cells and rows")
        << file(u"hand-sparse.xlsx"_s) << false
        << QStringList{u"1: 1||3"_s, u"3: 31|32|||35|36"_s, u"4: 41||43"_s, u"5: |52"_s, u"7: "_s,
                       u"9: 91"_s};
    QTest::newRow("booleans, errors, formulas, formats")
        << file(u"hand-formats.xlsx"_s) << false
        << QStringList{
               u"1: 1|0|#DIV/0!|2|ab|#N/A"_s,
               u"2: 3|-1.25|@1900-01-01 12:00:00|@2025-06-03 00:00:00|1234.5|@2025-06-03 18:00:00|0.1|7"_s};
    QTest::newRow("empty elements, CDATA, references, line ends")
        << file(u"hand-scanner-forms.xlsx"_s) << false
        << QStringList{u"1: a&b é|<x>|||a<b>&amp;"_s, u"2: AB<|12|l1\r\nl2\nl3||1"_s};
    QTest::newRow("UTF-16 sheet") << file(u"hand-utf16.xlsx"_s) << false << QStringList{u"1: Élodie|3"_s};
    QTest::newRow("hidden first sheet, other part names")
        << file(u"hand-hidden-first.xlsx"_s) << false << QStringList{u"2: |vue"_s};

    const QStringList csvRows = {u"1: Matricule|Nom|Date/Temps"_s,
                                 u"2: 12|Dupré; \"Élodie\"|03/06/2025 08:02:00"_s,
                                 u"3: A-7|sur\ndeux lignes|"_s,
                                 u"4: "_s,
                                 u"5: |vide devant|"_s,
                                 u"6: 13|12,5|fin"_s};
    QTest::newRow("csv, UTF-8, semicolons") << file(u"utf8-semicolon.csv"_s) << false << csvRows;
    QStringList commaRows = csvRows;
    commaRows[1].replace(u"Dupré; "_s, u"Dupré, "_s);
    QTest::newRow("csv, UTF-8 with BOM, commas") << file(u"utf8bom-comma.csv"_s) << false << commaRows;
    QStringList tabRows = csvRows;
    tabRows[1].replace(u"Dupré; "_s, u"Dupré\t "_s);
    tabRows[5] += u"|€"_s;
    QTest::newRow("csv, Windows-1252, tabs") << file(u"cp1252-tab.csv"_s) << false << tabRows;
    QTest::newRow("csv, UTF-16 with BOM, tabs")
        << file(u"utf16-tab.csv"_s) << false << QStringList{u"1: Matricule|Nom"_s, u"2: 12|Élodie"_s};
}

void TestSheetReaders::readsFile()
{
    QFETCH(QString, path);
    QFETCH(bool, system1904);
    QFETCH(QStringList, rows);
    bool is1904 = !system1904;
    QString error;
    const QStringList read = readAll(path, &is1904, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(is1904, system1904);
    QCOMPARE(read, rows);
}

void TestSheetReaders::refusesBadFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("rowsBefore");

    QTest::newRow("missing file") << u"absent.xlsx"_s << u"est introuvable"_s << 0;
    QTest::newRow("empty file") << u"empty.xlsx"_s << u"est vide"_s << 0;
    QTest::newRow("random bytes named .xlsx") << u"random.xlsx"_s << u"n'est ni un classeur Excel"_s << 0;
    QTest::newRow("random bytes after an OLE2 header") << u"random.xls"_s << u"code FreeXL"_s << 0;
    QTest::newRow("zip cut in half") << u"cut.xlsx"_s << u"archive zip endommagée"_s << 0;
    QTest::newRow("zip with damaged data") << u"damaged.xlsx"_s << u"endommagée"_s << 0;
    QTest::newRow("zip without a workbook") << u"no-workbook.xlsx"_s << u"ne contient pas de classeur"_s << 0;
    QTest::newRow("truncated XML") << u"truncated-xml.xlsx"_s << u"s'arrête avant la fin de son XML"_s << 0;
    QTest::newRow("invalid XML") << u"bad-xml.xlsx"_s
                                 << u"XML invalide dans la partie xl/worksheets/sheet1.xml"_s << 0;
    QTest::newRow("unreadable number")
        << u"bad-number.xlsx"_s << u"ligne 12, colonne C : nombre « 1,5 » illisible"_s << 1;
    QTest::newRow("missing shared string")
        << u"bad-shared-index.xlsx"_s << u"ligne 2, colonne B : le texte partagé n° 5 n'existe pas"_s << 0;
    QTest::newRow("rows out of order") << u"rows-out-of-order.xlsx"_s << u"la ligne 3 suit la ligne 5"_s << 1;
    QTest::newRow("cell beyond the last column")
        << u"beyond-xfd.xlsx"_s << u"référence de cellule « XFE1 »"_s << 0;
    QTest::newRow("cell of absurd size")
        << u"huge-cell.xlsx"_s << u"ligne 4, colonne B : cellule de plus de"_s << 0;
    QTest::newRow("text not in UTF-8")
        << u"bad-utf8.xlsx"_s
        << u"xl/worksheets/sheet1.xml (texte XML ligne 2, caractère 152 : octets qui ne sont pas de l'UTF-8"_s
        << 0;
    QTest::newRow("csv, quote never closed")
        << u"open-quote.csv"_s << u"ligne 2, colonne B : guillemet ouvert qui n'est jamais fermé"_s << 1;
    QTest::newRow("csv, bad UTF-8 after the start")
        << u"late-bad-utf8.csv"_s << u"ligne 300002, colonne A : caractère illisible"_s << 300001;
}

void TestSheetReaders::refusesBadFile()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(int, rowsBefore);
    bool is1904 = false;
    QString error;
    const QStringList rows = readAll(file(name), &is1904, &error);
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(file(name))), qPrintable(error));
    QCOMPARE(rows.size(), rowsBefore);
}

// A deflated sheet of many inflated chunks, its references and texts cut at every place.
void TestSheetReaders::readsLargeSheetAcrossChunks()
{
    QByteArray rows;
    QStringList expected;
    for (int r = 1; r <= 30000; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>n°&#160;" + n +
                " &amp; «x»</t></is></c><c r=\"B" + n + "\" s=\"1\"><v>45811.5</v></c><c><v>" + n +
                "</v></c></row>";
        expected << u"%1: n°\u00A0%1 & «x»|@2025-06-03 12:00:00|%1"_s.arg(r);
    }
    PackageOptions options;
    options.styles = stylesXml({}, {0, 22});
    zipFile(u"large.xlsx"_s, packageParts(sheetXml(rows), options));
    bool is1904 = true;
    QString error;
    const QStringList read = readAll(file(u"large.xlsx"_s), &is1904, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(read.size(), expected.size());
    QCOMPARE(read, expected);
}

void TestSheetReaders::detectsSeparatorAndEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("firstRow");

    using E = CsvReader::Encoding;
    QTest::newRow("semicolon, decimal commas")
        << QByteArray("a;b\n1,5;2\n3;4,25\n") << u";"_s << int(E::Utf8) << u"1: a|b"_s;
    QTest::newRow("comma, semicolons in quotes")
        << QByteArray("\"a;x\",b\n\"1;2\",3\n") << u","_s << int(E::Utf8) << u"1: a;x|b"_s;
    QTest::newRow("tab, commas in text")
        << QByteArray("nom\tprenom\nDupont, J\tX\n") << u"\t"_s << int(E::Utf8) << u"1: nom|prenom"_s;
    QTest::newRow("one column") << QByteArray("matricule\n12\n") << u";"_s << int(E::Utf8)
                                << u"1: matricule"_s;
    QTest::newRow("Windows-1252") << QByteArray("pr\xE9nom;\x80\n") << u";"_s << int(E::Windows1252)
                                  << u"1: prénom|€"_s;
    QTest::newRow("UTF-8 without BOM")
        << QByteArray("pr\xC3\xA9nom;x\n") << u";"_s << int(E::Utf8) << u"1: prénom|x"_s;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFpr\xC3\xA9nom,x\n") << u","_s << int(E::Utf8)
                                    << u"1: prénom|x"_s;
}

void TestSheetReaders::detectsSeparatorAndEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(int, encoding);
    QFETCH(QString, firstRow);
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    CsvReader reader(std::move(buffer), u"mémoire.csv"_s);
    QVERIFY2(reader.start(), qPrintable(reader.error()));
    QCOMPARE(QString(reader.separator()), separator);
    QCOMPARE(int(reader.encoding()), encoding);
    Row row;
    QVERIFY(reader.nextRow(row));
    QCOMPARE(dump(row, false), firstRow);
}

void TestSheetReaders::dateTimeFromSerialFollowsExcel_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("system1904");
    QTest::addColumn<QString>("expected"); // empty: no date

    QTest::newRow("time alone") << 0.5 << false << u"1899-12-30 12:00:00"_s;
    QTest::newRow("serial 1") << 1.0 << false << u"1900-01-01 00:00:00"_s;
    QTest::newRow("serial 59") << 59.0 << false << u"1900-02-28 00:00:00"_s;
    QTest::newRow("serial 60, phantom 29 February 1900") << 60.0 << false << QString();
    QTest::newRow("serial 60 and a half") << 60.5 << false << QString();
    QTest::newRow("serial 61") << 61.0 << false << u"1900-03-01 00:00:00"_s;
    QTest::newRow("punch") << 45811.334722222222 << false << u"2025-06-03 08:02:00"_s;
    QTest::newRow("0.4 s rounds down")
        << 45811 + (8 * 3600 + 120 + 0.4) / 86400.0 << false << u"2025-06-03 08:02:00"_s;
    QTest::newRow("0.6 s rounds up") << 45811 + (8 * 3600 + 120 + 0.6) / 86400.0 << false
                                     << u"2025-06-03 08:02:01"_s;
    QTest::newRow("rounds up to the next day") << 45811.9999999 << false << u"2025-06-04 00:00:00"_s;
    QTest::newRow("1904, serial 0") << 0.0 << true << u"1904-01-01 00:00:00"_s;
    QTest::newRow("1904, serial 60") << 60.0 << true << u"1904-03-01 00:00:00"_s;
    QTest::newRow("1904, punch") << 44349.334722222222 << true << u"2025-06-03 08:02:00"_s;
    QTest::newRow("last day") << 2958465.5 << false << u"9999-12-31 12:00:00"_s;
    QTest::newRow("after the last day") << 2958466.0 << false << QString();
    QTest::newRow("negative") << -1.0 << false << QString();
    QTest::newRow("not a number") << std::nan("") << false << QString();
}

void TestSheetReaders::dateTimeFromSerialFollowsExcel()
{
    QFETCH(double, serial);
    QFETCH(bool, system1904);
    QFETCH(QString, expected);
    const std::optional<QDateTime> at = dateTimeFromSerial(serial, system1904);
    QCOMPARE(at ? at->toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString(), expected);
    if (at)
        QCOMPARE(at->timeSpec(), Qt::UTC);
}

void TestSheetReaders::serialRoundTrips()
{
    for (bool system1904 : {false, true}) {
        for (const QDateTime& at : {QDateTime(QDate(1900, 1, 1), QTime(6, 0), Qt::UTC),
                                    QDateTime(QDate(1900, 3, 1), QTime(0, 0), Qt::UTC),
                                    QDateTime(QDate(2025, 6, 3), QTime(8, 2, 59), Qt::UTC),
                                    QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC)}) {
            const std::optional<double> serial = serialFromDateTime(at, system1904);
            if (system1904 && at.date().year() < 1904) {
                QVERIFY(!serial);
                continue;
            }
            QVERIFY(serial);
            QCOMPARE(dateTimeFromSerial(*serial, system1904).value_or(QDateTime()), at);
        }
    }
    QCOMPARE(serialFromDateTime(QDateTime(QDate(1899, 12, 30), QTime(17, 30), Qt::UTC), true).value_or(-1),
             17.5 / 24);
}

void TestSheetReaders::numberTextIsDecimal_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << u"12"_s;
    QTest::newRow("negative whole") << -3.0 << u"-3"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    QTest::newRow("decimal") << 12.5 << u"12.5"_s;
    QTest::newRow("binary noise") << 0.1 + 0.2 << u"0.3"_s;
    QTest::newRow("large, no exponent") << 1e20 << u"100000000000000000000"_s;
    QTest::newRow("small, no exponent") << 1.5e-7 << u"0.00000015"_s;
    QTest::newRow("15 significant digits") << 123456789012345678.0 << u"123456789012346000"_s;
    QTest::newRow("long matricule") << 20250603080200.0 << u"20250603080200"_s;
    QTest::newRow("largest quick whole") << -999999999999999.0 << u"-999999999999999"_s;
    QTest::newRow("16 digits") << 1e15 << u"1000000000000000"_s;
    QTest::newRow("16 digits, rounded") << 1234567890123456.0 << u"1234567890123460"_s;
}

void TestSheetReaders::numberTextIsDecimal()
{
    QFETCH(double, number);
    QFETCH(QString, text);
    Cell cell;
    cell.kind = Cell::Kind::Number;
    cell.number = number;
    QCOMPARE(cell.asText(), text);
}

void TestSheetReaders::blankIsToldWithoutText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("dateFormatted");

    using K = Cell::Kind;
    QTest::newRow("empty") << int(K::Empty) << QString() << 0.0 << false;
    QTest::newRow("empty text") << int(K::Text) << u""_s << 0.0 << false;
    QTest::newRow("blanks") << int(K::Text) << u" \t\u00A0\n"_s << 0.0 << false;
    QTest::newRow("text") << int(K::Text) << u" x "_s << 0.0 << false;
    QTest::newRow("error") << int(K::Error) << u"#N/A"_s << 0.0 << false;
    QTest::newRow("empty error") << int(K::Error) << u""_s << 0.0 << false;
    QTest::newRow("zero") << int(K::Number) << QString() << 0.0 << false;
    QTest::newRow("date") << int(K::Number) << QString() << 45811.5 << true;
    QTest::newRow("no date") << int(K::Number) << QString() << -3.0 << true;
    QTest::newRow("false") << int(K::Boolean) << QString() << 0.0 << false;
}

// The imports tell an empty cell without writing it as text; they tell the same.
void TestSheetReaders::blankIsToldWithoutText()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(bool, dateFormatted);
    Cell cell;
    cell.kind = Cell::Kind(kind);
    cell.text = text;
    cell.number = number;
    cell.dateFormatted = dateFormatted;
    for (bool system1904 : {false, true})
        QCOMPARE(isBlank(cell), importText(cell, system1904).trimmed().isEmpty());
    QCOMPARE(cell.readsEmpty(), cell.asText().isEmpty());
}

QTEST_GUILESS_MAIN(TestSheetReaders)
#include "tst_sheet_readers.moc"
