#pragma once

#include "sheets/read/SheetReader.h"

namespace kova::sheets {

// The first sheet of an XLS (BIFF) workbook. FreeXL, which can crash on a crafted file, runs in
// a short-lived child process (kova-xls-read, shipped beside the program) under limits of memory
// and time; the parent reads the child's answer through a pipe, checks it and bounds its size.
// A crash, a limit, a timeout or a malformed answer refuses the file with a message naming it.
// The whole sheet is read before the first row is given (FreeXL loads the workbook whole; the
// format holds at most 65,536 rows).
struct XlsLimits
{
    qint64 memoryBytes = qint64(1) << 30; // address space of the child
    int cpuSeconds = 60;
    int wallMilliseconds = 120'000; // then the child is killed
    QString program;                // empty: kova-xls-read beside the program
};

class XlsReader : public SheetReader
{
public:
    using Limits = XlsLimits;

    static std::unique_ptr<XlsReader> open(const QString& path, QString* error,
                                           const Limits& limits = Limits());

    bool nextRow(Row& row) override;
    QString error() const override { return m_next < m_rows.size() ? QString() : m_error; }
    bool uses1904Dates() const override { return m_1904; }

    // kova-xls-read beside the running program, or in the build tree when the program runs from
    // there; empty when there is none.
    static QString childProgram();

private:
    XlsReader() = default;

    QList<Row> m_rows;
    qsizetype m_next = 0;
    QString m_error;
    bool m_1904 = false;
};

} // namespace kova::sheets
