#include "tests/sheets/ReaderWorkbooks.h"

#include <QFile>
#include <QProcess>

#include <xlsxwriter.h>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace kova::test {

bool writeZip(const QString& path, const Parts& parts, QString* error)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        *error = u"zip_open %1"_s.arg(code);
        return false;
    }
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            *error = QString::fromUtf8(zip_strerror(zip));
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // The sources point into parts, which live until the archive is written here.
    if (zip_close(zip) != 0) {
        *error = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        return false;
    }
    return true;
}

Parts packageParts(const QByteArray& sheet, const PackageOptions& options)
{
    const QByteArray ns = kMainNs;
    const QByteArray rel = kRelNs;
    QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/"
                       "vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    QByteArray rootRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"" +
                          rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
        "\"><workbookPr" + (options.date1904 ? " date1904=\"1\"" : "") +
        "/><sheets><sheet name=\"Feuil1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    QByteArray workbookRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"" +
                              rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!options.sharedStrings.isNull())
        workbookRels +=
            "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!options.styles.isNull())
        workbookRels += "<Relationship Id=\"rId3\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
    workbookRels += "</Relationships>";

    Parts parts = {{u"[Content_Types].xml"_s, types},
                   {u"_rels/.rels"_s, rootRels},
                   {u"xl/workbook.xml"_s, workbook},
                   {u"xl/_rels/workbook.xml.rels"_s, workbookRels}};
    const std::pair<QString, QByteArray> strings = {u"xl/sharedStrings.xml"_s, options.sharedStrings};
    if (!options.sharedStrings.isNull() && !options.sharedStringsLast)
        parts.append(strings);
    if (!options.styles.isNull())
        parts.append({u"xl/styles.xml"_s, options.styles});
    parts.append({u"xl/worksheets/sheet1.xml"_s, sheet});
    if (!options.sharedStrings.isNull() && options.sharedStringsLast)
        parts.append(strings);
    return parts;
}

bool writeWithXlsxWriter(const QString& path, bool constantMemory, QString* error)
{
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book) {
        *error = u"workbook_new_opt"_s;
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Pointages");
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* time = workbook_add_format(book);
    format_set_num_format(time, "[$-40C]hh:mm;@");
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00\\ \"DA\";[Red]-#,##0.00\\ \"DA\"");

    const char* titles[] = {"Matricule", "Date/Temps", "Date", "Heure", "Nom", "Présent", "Somme"};
    for (lxw_col_t c = 0; c < 7; ++c)
        worksheet_write_string(sheet, 0, c, titles[c], nullptr);
    lxw_datetime punch = {2025, 6, 3, 8, 2, 0};
    worksheet_write_number(sheet, 1, 0, 12, nullptr);
    worksheet_write_datetime(sheet, 1, 1, &punch, dateTime);
    worksheet_write_string(sheet, 1, 4, "Élodie Dupré", nullptr);
    worksheet_write_boolean(sheet, 1, 5, 1, nullptr);
    worksheet_write_formula_num(sheet, 1, 6, "=A2*2", money, 24);
    lxw_datetime day = {2024, 2, 29, 0, 0, 0};
    lxw_datetime clock = {0, 0, 0, 17, 30, 15};
    worksheet_write_string(sheet, 2, 0, "A-7", nullptr);
    worksheet_write_datetime(sheet, 2, 2, &day, date);
    worksheet_write_datetime(sheet, 2, 3, &clock, time);
    worksheet_write_number(sheet, 2, 4, 12.5, nullptr);
    worksheet_write_boolean(sheet, 2, 5, 0, nullptr);
    worksheet_write_formula_str(sheet, 2, 6, "=\"A\"&\"B\"", nullptr, "AB");
    worksheet_write_number(sheet, 4, 0, 123456789, nullptr);
    worksheet_write_blank(sheet, 4, 2, date);
    worksheet_write_string(sheet, 4, 4, "après le trou", nullptr);
    worksheet_write_string(workbook_add_worksheet(book, "Autre"), 0, 0, "pas lue", nullptr);
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    return true;
}

bool writeWithOpenpyxl(const QString& path, bool date1904, QString* error)
{
    QProcess python;
    QStringList arguments = {qEnvironmentVariable("KOVA_SOURCE_DIR") + u"/tests/sheets/make_openpyxl.py"_s,
                             path};
    if (date1904)
        arguments << u"1904"_s;
    python.start(u"/usr/bin/python3"_s, arguments);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        *error = u"/usr/bin/python3 with python3-openpyxl: "_s +
                 QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return false;
    }
    return true;
}

} // namespace kova::test
