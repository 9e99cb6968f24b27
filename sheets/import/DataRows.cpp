#include "sheets/import/DataRows.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace kova::sheets {

bool DataRows::open(QString* error)
{
    m_reader = openSheet(m_path, error);
    return m_reader != nullptr;
}

bool DataRows::next(Row& row)
{
    if (m_ended || !m_reader)
        return false;
    while (true) {
        if (!m_reader->nextRow(row)) {
            m_error = m_reader->error();
            m_ended = true;
            return false;
        }
        // The headings row is read only for its key cell.
        if (row.number != m_expected || row.cell(m_key).readsEmpty()) {
            m_ended = true;
            return false;
        }
        ++m_expected;
        if (row.number >= 2)
            return true;
    }
}

QString DataRows::problem(int row, int column, const QString& reason) const
{
    return u"Fichier « %1 », %2 : %3"_s.arg(QDir::toNativeSeparators(m_path), cellPlace(row, column), reason);
}

} // namespace kova::sheets
