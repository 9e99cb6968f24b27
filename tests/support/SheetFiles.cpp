/*
 * Writes workbooks and CSV files for tests, and reads workbooks back through a separate Python
 * process. Cells are written with libxlsxwriter, where the variant's type picks both the write
 * call and the number format. Reading uses openpyxl, so a workbook is judged by another library
 * than the one that writes here.
 */
#include "tests/support/SheetFiles.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTime>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace kova::test {

bool writeXlsx(const QString& path, const QList<QVariantList>& rows)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* time = workbook_add_format(book);
    format_set_num_format(time, "hh:mm:ss");
    bool ok = true;
    // List positions are the zero-based sheet positions, so an empty inner list leaves a blank
    // row.
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant& v = rows.at(r).at(c);
            const auto row = lxw_row_t(r);
            const auto col = lxw_col_t(c);
            lxw_error e = LXW_NO_ERROR;
            switch (v.typeId()) {
            case QMetaType::UnknownType:
                // Moves on to the next column, so the cells after a gap keep their places.
                continue;
            case QMetaType::QDateTime: {
                const QDateTime t = v.toDateTime();
                // Only whole seconds are passed on; milliseconds are dropped.
                lxw_datetime dt{t.date().year(), t.date().month(),  t.date().day(),
                                t.time().hour(), t.time().minute(), double(t.time().second())};
                e = worksheet_write_datetime(sheet, row, col, &dt, dateTime);
                break;
            }
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                e = worksheet_write_datetime(sheet, row, col, &dt, date);
                break;
            }
            case QMetaType::QTime:
                // A day has 86400000 ms, so 06:00 is 21600000 / 86400000 = 0.25.
                e = worksheet_write_number(sheet, row, col, v.toTime().msecsSinceStartOfDay() / 86400000.0,
                                           time);
                break;
            case QMetaType::Bool:
                e = worksheet_write_boolean(sheet, row, col, v.toBool(), nullptr);
                break;
            case QMetaType::Int:
            case QMetaType::Double:
            case QMetaType::LongLong:
                // Cells hold doubles, so a 64-bit integer beyond 2^53 may lose its last digits.
                e = worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
                break;
            default:
                e = worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), nullptr);
                break;
            }
            // One failed cell makes the result false, but the remaining cells are still written.
            ok = ok && e == LXW_NO_ERROR;
        }
    }
    // workbook_close() writes the file and frees the workbook, so it stands before `ok` and runs
    // even after a failed cell.
    return workbook_close(book) == LXW_NO_ERROR && ok;
}

bool writeCsv(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The join puts CR LF between lines only; the last line gets its own here. An empty list gives
    // a file holding just one CR LF.
    return file.write(lines.join(u"\r\n"_s).toUtf8() + "\r\n") >= 0;
}

QByteArray readXlsxWithOpenpyxl(const QString& path, QString* error)
{
    QProcess python;
    python.start(u"/usr/bin/python3"_s,
                 {qEnvironmentVariable("KOVA_SOURCE_DIR") + u"/tests/support/xlsx_layout.py"_s, path});
    // Covers a process that did not start, one still running after 60 seconds and a script that
    // ended with an error code. `error` must not be null here.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    return python.readAllStandardOutput();
}

} // namespace kova::test
