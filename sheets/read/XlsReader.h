#pragma once

#include "SheetReader.h"

namespace kova::sheets {

// The first sheet of an XLS (BIFF) workbook, read with FreeXL. FreeXL loads the workbook whole;
// the format itself holds at most 65,536 rows.
class XlsReader : public SheetReader
{
public:
    static std::unique_ptr<XlsReader> open(const QString& path, QString* error);
    ~XlsReader() override;

    bool nextRow(Row& row) override;
    QString error() const override { return m_error; }
    bool uses1904Dates() const override { return m_1904; }

private:
    XlsReader(const void* handle, const QString& path) : m_handle(handle), m_path(path) {}
    bool readCell(unsigned row, unsigned short column, Cell* cell);

    const void* m_handle;
    QString m_path;
    QString m_error;
    bool m_1904 = false;
    unsigned m_rows = 0;
    unsigned short m_columns = 0;
    unsigned m_next = 0;
};

} // namespace kova::sheets
