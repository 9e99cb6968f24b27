#include "data/JobProgress.h"
#include "reports/render/ReportPainter.h"
#include "reports/render/TextShaper.h"
#include "tests/reports/ReportFixture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::reports;
using namespace kova::test;
using namespace Qt::StringLiterals;

namespace {

const QString AccentedName = u"ÉLISE Françoise-Noël"_s;

struct Tool
{
    QString out;
    QString err;
};

Tool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return {QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A logo of 200 x 100: a disc on a ground, the ground see-through or not.
QByteArray logo(bool seeThrough)
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(seeThrough ? Qt::transparent : QColor(0x20, 0x40, 0x80));
    QPainter painter(&image);
    painter.setBrush(QColor(0xF0, 0xA0, 0x30));
    painter.drawEllipse(QRect(10, 10, 80, 80));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// `count` staff members, each late on the 3rd (a turned cell), the first with an
// accented name.
PreparedReport report(ReportKind kind, int count, bool seeThrough)
{
    ReportRequest request;
    request.kind = kind;
    request.identity = {u"SARL EXEMPLE"_s, logo(seeThrough)};
    QList<MonthlyResultRow> rows = madeUpRows(count, true);
    rows.first().nomPrenom = AccentedName;
    return *layoutMonthly(kind, request, rows);
}

// Every object that the cross-reference table names starts where it says.
QString xrefProblem(const QByteArray& pdf)
{
    const qsizetype at = pdf.lastIndexOf("startxref\n");
    if (at < 0)
        return u"no startxref"_s;
    const qsizetype table = pdf.mid(at + 10, 12).split('\n').first().toLongLong();
    if (!pdf.mid(table).startsWith("xref\n0 "))
        return u"startxref does not lead to the table"_s;
    const QList<QByteArray> head = pdf.mid(table, 40).split('\n');
    const int count = head.value(1).split(' ').value(1).toInt();
    const qsizetype entries = table + head.value(0).size() + head.value(1).size() + 2;
    for (int object = 1; object < count; ++object) {
        const QByteArray entry = pdf.mid(entries + 20 * object, 20);
        const qsizetype offset = entry.left(10).toLongLong();
        if (!entry.endsWith(" 00000 n \n") ||
            !pdf.mid(offset).startsWith(QByteArray::number(object) + " 0 obj"))
            return u"object %1 is not at %2"_s.arg(object).arg(offset);
    }
    return count > 1 ? QString() : u"empty table"_s;
}

} // namespace

// The PDF of a report as poppler reads it back: pages, texts with accents and turned
// cells, pictures, the document's information; and the writes that fail.
class TestReportPdf : public QObject
{
    Q_OBJECT
private slots:
    void writesAReadableDocument_data();
    void writesAReadableDocument();
    void failsWithoutLeavingAFile_data();
    void failsWithoutLeavingAFile();
    void shapingAheadGivesTheSameGlyphs();
    void writesTheSameBytesEachTime();

private:
    QTemporaryDir m_dir;
};

void TestReportPdf::writesAReadableDocument_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("staff");
    QTest::addColumn<bool>("seeThrough");
    QTest::addColumn<bool>("turned"); // late days print turned
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("presence, several pages")
        << int(ReportKind::Presence) << 90 << false << true
        << QStringList{u"ETAT DE POINTAGE"_s, AccentedName,    u"C : Congé"_s,
                       u"P : Présent"_s,      u"R 00:20:00"_s, u"NOM89 Prenom"_s};
    QTest::newRow("pay, see-through logo")
        << int(ReportKind::Pay) << 3 << true << false
        << QStringList{u"ETAT DE PAYE"_s, AccentedName, u"ETABLISSEMENT : Siège"_s, u"RESPONSABLE RH"_s,
                       u"Page 1/1"_s};
}

void TestReportPdf::writesAReadableDocument()
{
    QFETCH(int, kind);
    QFETCH(int, staff);
    QFETCH(bool, seeThrough);
    QFETCH(bool, turned);
    QFETCH(QStringList, texts);
    const PreparedReport prepared = report(ReportKind(kind), staff, seeThrough);
    const QString file =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + u".pdf"_s);
    QString error;
    QVERIFY2(writePdf(prepared, file, &error), qPrintable(error));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString problem = xrefProblem(written.readAll());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    const Tool info = run(u"pdfinfo"_s, {file});
    QCOMPARE(info.err, QString());
    const QString pages = u"Pages:\\s+%1\n"_s.arg(prepared.pages.size());
    QVERIFY2(info.out.contains(QRegularExpression(pages)), qPrintable(info.out));
    QVERIFY2(info.out.contains(QRegularExpression(u"Page size:\\s+842 x 595 pts \\(A4\\)"_s)),
             qPrintable(info.out));
    QVERIFY2(info.out.contains(QRegularExpression(u"Title:\\s+"_s + prepared.title + u'\n')),
             qPrintable(info.out));
    QVERIFY2(info.out.contains(QRegularExpression(u"Creator:\\s+KOVA ZEVIZEDEZ\n"_s)), qPrintable(info.out));

    const Tool text = run(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
    QCOMPARE(text.err, QString());
    QCOMPARE(text.out.count(u'\f'), prepared.pages.size());
    for (const QString& expected : texts)
        QVERIFY2(text.out.contains(expected), qPrintable(expected));

    // The logo once for all pages, with its see-through parts as a soft mask.
    const Tool images = run(u"pdfimages"_s, {u"-list"_s, file});
    QCOMPARE(images.err, QString());
    QCOMPARE(images.out.count(QRegularExpression(u"\\s+image\\s+200\\s+100\\s+rgb"_s)), 1);
    QCOMPARE(images.out.count(QRegularExpression(u"\\s+smask\\s+200\\s+100\\s+gray"_s)), seeThrough ? 1 : 0);

    if (!turned)
        return;
    // The late day reads upwards: its words stand taller than wide.
    const Tool boxes = run(u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, file, u"-"_s});
    const QRegularExpression late(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">00:20:00</word>)re"_s);
    const QRegularExpressionMatch box = late.match(boxes.out);
    QVERIFY2(box.hasMatch(), qPrintable(boxes.out.left(2000)));
    const double width = box.captured(3).toDouble() - box.captured(1).toDouble();
    const double height = box.captured(4).toDouble() - box.captured(2).toDouble();
    QVERIFY2(height > 3 * width, qPrintable(box.captured(0)));
}

void TestReportPdf::failsWithoutLeavingAFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("before"); // the file's content before; empty: no file
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("error");
    QTest::newRow("cancelled") << u"annule.pdf"_s << QByteArray() << true << jobCancelledText();
    QTest::newRow("cancelled over an older file")
        << u"ancien.pdf"_s << QByteArray("ancien contenu") << true << jobCancelledText();
    QTest::newRow("unwritable folder") << u"/nonexistent-folder/etat.pdf"_s << QByteArray() << false
                                       << u"impossible d'écrire /nonexistent-folder/etat.pdf : "_s;
}

void TestReportPdf::failsWithoutLeavingAFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, before);
    QFETCH(bool, cancel);
    QFETCH(QString, error);
    const QString file = name.startsWith(u'/') ? name : m_dir.filePath(name);
    if (!before.isEmpty()) {
        QFile older(file);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write(before);
    }
    JobProgress progress;
    if (cancel)
        progress.requestCancel();
    QString why;
    QVERIFY(!writePdf(report(ReportKind::Presence, 60, false), file, &why, &progress));
    QVERIFY2(why.startsWith(error), qPrintable(why));
    if (before.isEmpty()) {
        QVERIFY(!QFile::exists(file));
    } else {
        QFile older(file);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), before);
    }
    // No stray temporary file beside it either.
    if (!name.startsWith(u'/'))
        QCOMPARE(
            QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(name.section(u'.', 0, 0)).size(),
            before.isEmpty() ? 0 : 1);
}

void TestReportPdf::shapingAheadGivesTheSameGlyphs()
{
    // Enough texts to be shaped on threads; accents, a ligature, a sign Arial lacks.
    const QList<ReportFont> fonts{{u"Arial"_s, 7}, {u"Arial"_s, 8, true}};
    QList<std::pair<int, QString>> texts;
    for (int i = 0; i < 600; ++i)
        texts.append({i % 2, u"NOM%1 Prénom AVATAR T. %2"_s.arg(i).arg(i % 7 ? u"office"_s : u"\u2603 ☃"_s)});
    texts.append({0, u"P"_s});
    texts.append({0, u"P"_s});
    TextShaper ahead(fonts), inTurn(fonts);
    ahead.shapeAhead(texts);
    for (const auto& [font, text] : texts) {
        const ShapedText& a = ahead.shaped(font, text);
        const ShapedText& b = inTurn.shaped(font, text);
        QCOMPARE(a.ascent, b.ascent);
        QCOMPARE(a.runs.size(), b.runs.size());
        for (qsizetype r = 0; r < a.runs.size(); ++r) {
            QCOMPARE(a.runs.at(r).font, b.runs.at(r).font);
            QCOMPARE(a.runs.at(r).glyphs, b.runs.at(r).glyphs);
            QCOMPARE(a.runs.at(r).positions, b.runs.at(r).positions);
            for (quint32 glyph : a.runs.at(r).glyphs)
                QCOMPARE(ahead.charactersOf(a.runs.at(r).font, glyph),
                         inTurn.charactersOf(b.runs.at(r).font, glyph));
        }
    }
    QCOMPARE(ahead.fonts().size(), inTurn.fonts().size());
    for (qsizetype f = 0; f < ahead.fonts().size(); ++f)
        QCOMPARE(ahead.fonts().at(f).familyName(), inTurn.fonts().at(f).familyName());
}

void TestReportPdf::writesTheSameBytesEachTime()
{
    // Pages are drawn on several threads: the file does not depend on which ends first.
    const PreparedReport prepared = report(ReportKind::Presence, 300, true);
    QVERIFY(prepared.pages.size() > 4);
    auto written = [&] {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QString error;
        if (!writePdf(prepared, pdf, &error))
            return error.toUtf8();
        // The date and the identifier change from one writing to the next.
        QByteArray bytes = pdf.data();
        static const QRegularExpression stamps(u"\\(D:\\d{14}Z\\)|<[0-9a-f]{32}>"_s);
        QString text = QString::fromLatin1(bytes);
        return text.replace(stamps, u"#"_s).toLatin1();
    };
    const QByteArray first = written();
    QVERIFY2(first.startsWith("%PDF"), first.constData());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(written(), first);
}

QTEST_MAIN(TestReportPdf)
#include "tst_report_pdf.moc"
