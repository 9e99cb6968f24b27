#include "bench/sheets/PunchWorkbook.h"

#include "bench/support/BenchCompany.h"

#include <QFile>

#include <xlsxwriter.h>

namespace kova::bench {

QDateTime punchOf(int r, int staff)
{
    const int perDay = staff * 4;
    const QDate day = QDate(2024, 1, 1).addDays(r / perDay);
    const int slot = (r % perDay) / staff;
    static const int minutes[] = {7 * 60 + 50, 12 * 60, 13 * 60, 17 * 60};
    return at(day, minutes[slot] + r % 9);
}

bool makePunchWorkbook(const QString& path, int rows, int staff)
{
    lxw_workbook_options options{LXW_TRUE, nullptr, LXW_FALSE};
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* stamp = workbook_add_format(book);
    format_set_num_format(stamp, "dd/mm/yyyy hh:mm:ss");
    worksheet_write_string(sheet, 0, 0, "MATRICULE", nullptr);
    worksheet_write_string(sheet, 0, 1, "DATE/TEMPS", nullptr);
    for (int r = 0; r < rows; ++r) {
        const QDateTime t = punchOf(r, staff);
        lxw_datetime dt{t.date().year(), t.date().month(),  t.date().day(),
                        t.time().hour(), t.time().minute(), 0};
        worksheet_write_number(sheet, lxw_row_t(r + 1), 0, r % staff + 1, nullptr);
        worksheet_write_datetime(sheet, lxw_row_t(r + 1), 1, &dt, stamp);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

} // namespace kova::bench
