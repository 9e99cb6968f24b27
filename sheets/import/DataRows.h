#pragma once

#include "sheets/read/SheetReader.h"

#include <QString>

#include <memory>

using namespace Qt::StringLiterals;

namespace kova::sheets {

// First line of the message of every refused spreadsheet import.
inline const QString FileErrorHeading = u"ERREUR DE FICHIER."_s;

// The data rows of an import sheet. Row 1 holds headings and is never data; the data are
// rows 2, 3, ... up to the row before the first row, counting from row 1, whose key cell
// reads as an empty text. A row the file leaves out reads as empty, so it ends the data
// too; what follows is not read.
class DataRows
{
public:
    DataRows(const QString& path, int keyColumn) : m_path(path), m_key(keyColumn) {}

    // False with a French reason naming the file when it is no spreadsheet.
    bool open(QString* error);
    // The next data row; false at the end of the data, or on an error (error() then says
    // which file, and where the reader could tell, which row and column).
    bool next(Row& row);
    QString error() const { return m_error; }
    bool uses1904Dates() const { return m_reader && m_reader->uses1904Dates(); }
    // The number of the last data row returned (1 before any).
    int lastRow() const { return m_expected - 1; }
    const QString& path() const { return m_path; }

    // "Fichier « x.xlsx », ligne 12, colonne C : <reason>"
    QString problem(int row, int column, const QString& reason) const;

private:
    QString m_path;
    int m_key;
    std::unique_ptr<SheetReader> m_reader;
    int m_expected = 1; // the row the data needs next
    bool m_ended = false;
    QString m_error;
};

} // namespace kova::sheets
