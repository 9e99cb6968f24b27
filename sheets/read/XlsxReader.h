#pragma once

#include "sheets/read/ScannedPart.h"
#include "sheets/read/SheetReader.h"

namespace kova::sheets {

// The first visible worksheet of an XLSX workbook, streamed row by row out of the zip: only the
// shared strings, the date styles and the current row are held in memory.
class XlsxReader : public SheetReader
{
public:
    static std::unique_ptr<XlsxReader> open(const QString& path, QString* error);
    // The same from the file's bytes; name is the file that messages name.
    static std::unique_ptr<XlsxReader> fromBytes(QByteArray bytes, const QString& name, QString* error);

    bool nextRow(Row& row) override;
    QString error() const override { return m_error; }
    bool uses1904Dates() const override { return m_info.date1904; }

private:
    XlsxReader(std::unique_ptr<xlsx::ZipArchive> zip, const QString& name);
    static std::unique_ptr<XlsxReader> start(std::unique_ptr<xlsx::ZipArchive> zip, const QString& name,
                                             QString* error);

    // The cell being read: its attributes and the UTF-8 of its <v> and <is>.
    struct PendingCell
    {
        int column = 0;
        QByteArray type;
        int style = 0;
        QByteArray value;
        QByteArray inlineText;
        bool hasValue = false;
        bool hasInline = false;
    };

    bool fail(const QString& reason);
    int currentRow() const;
    bool startRow(const xlsx::XmlScanner& xml);
    bool startCell(const xlsx::XmlScanner& xml);
    bool finishCell();
    bool finishRow(Row& row);
    bool appendText(QByteArray* target, QByteArrayView text);

    std::unique_ptr<xlsx::ZipArchive> m_zip;
    QString m_name;
    xlsx::WorkbookInfo m_info;
    xlsx::SharedStrings m_sharedStrings;
    QList<bool> m_dateStyles;
    std::unique_ptr<xlsx::ScannedPart> m_sheet;

    bool m_done = false;
    QString m_error;
    bool m_inSheetData = false;
    bool m_inRow = false;
    bool m_inCell = false;
    int m_rowAttribute = 0; // the row's r, 0 when it has none
    int m_refRow = 0;       // the row of the first cell reference that has one
    int m_lastRow = 0;
    int m_lastColumn = 0;
    qsizetype m_rowChars = 0;
    QList<Cell> m_cells;
    PendingCell m_cell;
    QByteArray* m_collect = nullptr; // where the characters read now go
    int m_phonetic = 0;
};

} // namespace kova::sheets
