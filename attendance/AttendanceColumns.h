#pragma once

#include "attendance/DailyView.h"
#include "attendance/MonthlyResult.h"
#include "attendance/PunchStore.h"
#include "attendance/ScheduleStrip.h"
#include "data/Sql.h"

#include <QAbstractTableModel>
#include <QList>

#include <functional>

namespace kova {

// One column of a read-only grid over rows of type Row: its caption, its text, the value
// it sorts by and its alignment.
template <typename Row> struct GridColumn
{
    QString field;
    QString caption;
    std::function<QString(const Row&)> text;
    std::function<QVariant(const Row&)> sortValue = {};
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool hidden = false;
};

// A table whose rows are read at once: open once they are set (none is an answer too),
// closed again when cleared.
class OpenableTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    bool isOpen() const { return m_open; }

protected:
    bool m_open = false;
};

// A read-only table of rows described by their columns: the shown text, the typed value
// under Qt::UserRole, the alignment and the captions. The screens add their colours.
template <typename Row> class ColumnTableModel : public OpenableTableModel
{
public:
    ColumnTableModel(QList<GridColumn<Row>> columns, QObject* parent = nullptr)
        : OpenableTableModel(parent), m_columns(std::move(columns))
    {}

    void setRows(QList<Row> rows) { reset(std::move(rows), true); }
    void clear() { reset({}, false); }
    const QList<Row>& rows() const { return m_rows; }
    const Row& row(int r) const { return m_rows.at(r); }
    const QList<GridColumn<Row>>& columns() const { return m_columns; }
    int columnOf(const QString& field) const
    {
        for (int c = 0; c < m_columns.size(); ++c)
            if (m_columns.at(c).field == field)
                return c;
        return -1;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row& r = m_rows.at(index.row());
        const GridColumn<Row>& c = m_columns.at(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return c.text(r);
        case Qt::UserRole:
            return c.sortValue ? c.sortValue(r) : QVariant(c.text(r));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(c.alignment);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
            return m_columns.at(section).caption;
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    void reset(QList<Row> rows, bool open)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_open = open;
        endResetModel();
    }

    QList<GridColumn<Row>> m_columns;
    QList<Row> m_rows;
};

// The columns of the punch list, of the daily grid, of the monthly grid, of the punches
// beside a daily row and of the schedule strip.
QList<GridColumn<PunchRow>> punchListColumns();
QList<GridColumn<DailyRow>> dailyColumns();
QList<GridColumn<MonthlyResultRow>> monthlyColumns();
QList<GridColumn<PunchRow>> dayPunchColumns();
QList<GridColumn<ScheduleWindows>> scheduleColumns();

// The weekday of `day` as the database kind numbers it: Firebird Monday 1 to Sunday 7,
// SQL Server Sunday 1 to Saturday 7.
int weekdayNumber(const QDate& day, Dialect dialect);
// Whether the weekday number is one of the comma-separated days of WEEKDAY1.
bool isWeekendNumber(const QString& weekday1, int number);

// Texts of the grids.
QString dateText(const QDate& date);
QString dateTimeText(const QDateTime& moment);
QString moneyText(double amount);
QString optionalMoneyText(const std::optional<double>& amount);
// A sum of durations as hours:minutes:seconds, hours unbounded.
QString durationText(qint64 ms);

} // namespace kova
