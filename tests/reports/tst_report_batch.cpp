#include "tests/reports/ReportFixture.h"
#include "tests/support/BatchRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace kova;
using namespace kova::test;
using namespace Qt::StringLiterals;

// kova-batch report as a user runs it: each kind and format, and the inputs it refuses.
class TestReportBatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void writesEachKindAndFormat_data();
    void writesEachKindAndFormat();
    void refusesBadInputs_data();
    void refusesBadInputs();

private:
    static QString tool(const QString& program, const QStringList& arguments);

    std::unique_ptr<ReportFixture> m_fx;
    QTemporaryDir m_out;
};

QString TestReportBatch::tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void TestReportBatch::initTestCase()
{
    m_fx = std::make_unique<ReportFixture>();
    QVERIFY2(m_fx->isValid(), qPrintable(m_fx->error()));
    QVERIFY(m_fx->makeCompany());
    QVERIFY(m_out.isValid());
}

void TestReportBatch::writesEachKindAndFormat_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("texts"); // in the PDF's text
    QTest::newRow("presence, every row")
        << QStringList{u"presence"_s} << u"pdf"_s << 5
        << QStringList{u"ETAT DE POINTAGE"_s, u"SARL EXEMPLE"_s, u"Page 1/1"_s};
    QTest::newRow("presence, June") << QStringList{u"presence"_s, u"--month"_s, u"2025-06"_s} << u"xlsx"_s
                                    << 4 << QStringList();
    QTest::newRow("pay, one establishment")
        << QStringList{u"pay"_s, u"--etablissement"_s, u"Annexe"_s} << u"pdf"_s << 1
        << QStringList{u"ETAT DE PAYE"_s, u"ETABLISSEMENT = Annexe"_s, u"TOTAL"_s, u"2 100.00"_s,
                       u"RESPONSABLE RH"_s};
    QTest::newRow("pay, one staff member and month")
        << QStringList{u"pay"_s, u"--matricule"_s, u"101"_s, u"--month"_s, u"2025-06"_s} << u"xlsx"_s << 1
        << QStringList();
    QTest::newRow("punches") << QStringList{u"punches"_s, u"--matricule"_s, u"103"_s, u"--month"_s,
                                            u"2025-06"_s}
                             << u"pdf"_s << 4
                             << QStringList{u"ETAT POINTAGE"_s, u"CHERIF Nadia"_s, u"mardi 03/06/2025"_s,
                                            u"aucun pointage"_s, u"absent un jour ouvré sans congé"_s};
    QTest::newRow("punches, xlsx") << QStringList{u"punches"_s, u"--matricule"_s, u"101"_s, u"--month"_s,
                                                  u"2025-06"_s}
                                   << u"xlsx"_s << 4 << QStringList();
}

void TestReportBatch::writesEachKindAndFormat()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, format);
    QFETCH(int, rows);
    QFETCH(QStringList, texts);
    const QString file =
        m_out.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + u'.' + format);
    const BatchRun run = runKovaBatch(
        QStringList{u"report"_s} + arguments +
        QStringList{u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file(), u"--"_s + format, file});
    QVERIFY2(run.code == 0, qPrintable(run.err + run.out));
    QVERIFY2(run.out.contains(u"Lignes : %1\n"_s.arg(rows)), qPrintable(run.out));
    QVERIFY2(run.out.contains(u"Pages : 1\n"_s), qPrintable(run.out));
    QVERIFY2(run.out.contains(format.toUpper() + u" : "_s + file), qPrintable(run.out));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.read(4) == (format == u"pdf" ? QByteArray("%PDF") : QByteArray("PK\x03\x04")));
    if (format != u"pdf")
        return;
    // Kept for a look at the pages.
    const QString shots = qEnvironmentVariable("KOVA_BUILD_DIR") + u"/screenshots"_s;
    QDir().mkpath(shots);
    QFile::remove(shots + u"/report-"_s + QFileInfo(file).fileName());
    QFile::copy(file, shots + u"/report-"_s + QFileInfo(file).fileName());
    // Read by poppler: one A4 landscape page holding the report's texts.
    const QString info = tool(u"pdfinfo"_s, {file});
    QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+1\n"_s)), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Page size:\\s+842 x 595 pts \\(A4\\)"_s)), qPrintable(info));
    const QString text = tool(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
    for (const QString& expected : texts)
        QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
}

void TestReportBatch::refusesBadInputs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString pdf = m_out.filePath(u"refused.pdf"_s);
    QTest::newRow("unknown month") << QStringList{u"presence"_s, u"--month"_s, u"2025-13"_s, u"--pdf"_s, pdf}
                                   << 2 << u"mois invalide : 2025-13 (attendu AAAA-MM)"_s;
    QTest::newRow("month without rows")
        << QStringList{u"pay"_s, u"--month"_s, u"2030-01"_s, u"--pdf"_s, pdf} << 1
        << u"Rien à imprimer : aucune ligne mensuelle pour MOIS = 2030-01."_s;
    QTest::newRow("punches of a month without rows")
        << QStringList{u"punches"_s, u"--matricule"_s, u"101"_s, u"--month"_s, u"2025-07"_s, u"--pdf"_s, pdf}
        << 1 << u"Rien à imprimer : aucune ligne journalière pour le matricule 101 au mois 2025-07."_s;
    QTest::newRow("unwritable pdf") << QStringList{u"presence"_s, u"--pdf"_s,
                                                   u"/nonexistent-folder/etat.pdf"_s}
                                    << 1 << u"impossible d'écrire /nonexistent-folder/etat.pdf"_s;
    QTest::newRow("unwritable xlsx") << QStringList{u"pay"_s, u"--xlsx"_s, m_out.path()} << 1
                                     << u"impossible d'écrire "_s + m_out.path();
    QTest::newRow("unknown kind") << QStringList{u"salary"_s, u"--pdf"_s, pdf} << 2
                                  << u"état inconnu : « salary »"_s;
    QTest::newRow("no output") << QStringList{u"presence"_s} << 2
                               << u"indiquez --pdf FICHIER ou --xlsx FICHIER"_s;
    QTest::newRow("two outputs") << QStringList{u"presence"_s, u"--pdf"_s, pdf, u"--xlsx"_s, pdf} << 2
                                 << u"indiquez --pdf FICHIER ou --xlsx FICHIER"_s;
    QTest::newRow("punches without staff number")
        << QStringList{u"punches"_s, u"--month"_s, u"2025-06"_s, u"--pdf"_s, pdf} << 2
        << u"l'état des pointages demande --matricule et --month"_s;
    QTest::newRow("punches with an establishment")
        << QStringList{u"punches"_s,         u"--matricule"_s, u"101"_s,   u"--month"_s, u"2025-06"_s,
                       u"--etablissement"_s, u"Siège"_s,       u"--pdf"_s, pdf}
        << 2 << u"--etablissement et --departement ne s'appliquent pas"_s;
}

void TestReportBatch::refusesBadInputs()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QStringList database{u"--database"_s, u"127.0.0.1:"_s + m_fx->database().file()};
    const BatchRun run = runKovaBatch(QStringList{u"report"_s} + arguments + database);
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.startsWith(u"kova-batch: "_s + message), qPrintable(run.err));
    QVERIFY(!QFile::exists(m_out.filePath(u"refused.pdf"_s)));
    QVERIFY(!run.out.contains(u"PDF : "_s));
}

QTEST_MAIN(TestReportBatch)
#include "tst_report_batch.moc"
