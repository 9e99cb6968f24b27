#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <optional>

namespace kova::sheets {

// A workbook written beside its target and moved over it only once complete, so the
// target is replaced whole or not at all. libxlsxwriter keeps its own scratch files in
// a private temporary folder.
class XlsxFile
{
public:
    // `constantMemory`: rows are flushed as they are written (they must then come in
    // order), for sheets of any size.
    explicit XlsxFile(const QString& target, bool constantMemory = false);
    ~XlsxFile();
    XlsxFile(const XlsxFile&) = delete;
    XlsxFile& operator=(const XlsxFile&) = delete;

    // Null when the workbook could not be started; error() says why.
    lxw_workbook* book() const { return m_book; }
    QString error() const { return m_error; }

    // Remembers the first failing status of a worksheet call.
    void check(lxw_error status)
    {
        if (m_status == LXW_NO_ERROR)
            m_status = status;
    }

    // Writes the workbook and moves it over the target. False with a French reason.
    bool close(QString* error);

private:
    QString m_target;
    QString m_scratch;
    QTemporaryDir m_work;
    QByteArray m_workPath;
    lxw_workbook* m_book = nullptr;
    lxw_error m_status = LXW_NO_ERROR;
    QString m_error;
};

// A zone-less date-time as libxlsxwriter takes it; nullopt outside the years a workbook
// can date (1900 to 9999).
std::optional<lxw_datetime> toLxwDateTime(const QDateTime& moment);

} // namespace kova::sheets
