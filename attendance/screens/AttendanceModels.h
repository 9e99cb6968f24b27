#pragma once

#include "attendance/AttendanceColumns.h"
#include "ui/GridStyles.h"

#include <functional>

namespace kova {

// A read-only table of rows with a cell style chosen per row and column.
template <typename Row> class RowTableModel : public ColumnTableModel<Row>
{
public:
    using Style = std::function<const GridStyle*(const Row&, int column)>;
    using ColumnTableModel<Row>::ColumnTableModel;

    void setStyle(Style style) { m_style = std::move(style); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::BackgroundRole && role != Qt::FontRole)
            return ColumnTableModel<Row>::data(index, role);
        if (!index.isValid() || index.row() >= this->rows().size() || !m_style)
            return {};
        const GridStyle* s = m_style(this->row(index.row()), index.column());
        if (!s)
            return {};
        return role == Qt::BackgroundRole ? QVariant(s->background) : QVariant(s->font);
    }

private:
    Style m_style;
};

using PunchModel = RowTableModel<PunchRow>;
using DailyModel = RowTableModel<DailyRow>;
using MonthlyModel = RowTableModel<MonthlyResultRow>;
using ScheduleModel = RowTableModel<ScheduleWindows>;

// The colour of a daily row: by its state, the weekend shading over it, the anomaly colour
// (light orange) over both except on absences; null for the grid's normal look.
const GridStyle* dailyRowStyle(const DailyRow& row, const GridStyles& styles);
// The colour of the day-code cell of day `day` (1 to 31) of a monthly row.
const GridStyle* monthlyDayStyle(const MonthlyResultRow& row, int day, Dialect dialect,
                                 const GridStyles& styles);

} // namespace kova
