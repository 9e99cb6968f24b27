#pragma once

#include "ui/list/GridFilterModel.h"

#include <QWidget>

#include <functional>

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QTableView;

namespace kova {

class GridFilterBar;
class GridFilterHeader;
class GridFooter;
struct GridStyles;

// A read-only grid of the attendance screen: the search box always shown above the rows,
// the rows (sortable by their header) and, when asked for, the summary footer. Columns
// made filterable get a drop-down on their header; the filter then shows on a line under
// the grid. Search box and column filter narrow the rows together, each on its own.
class AttendanceGrid : public QWidget
{
    Q_OBJECT
public:
    // `name` is the grid's object name; the search box is `name` + "_Search".
    AttendanceGrid(const QString& name, QAbstractItemModel* model, const GridStyles& styles, bool search,
                   bool footer, QWidget* parent = nullptr);

    QTableView* view() const { return m_view; }
    GridFilterModel* proxy() const { return m_proxy; }
    GridFooter* footer() const { return m_footer; }
    QLineEdit* searchBox() const { return m_search; }
    GridFilterHeader* filterHeader() const { return m_header; }
    GridFilterBar* filterBar() const { return m_filterBar; }
    // The model columns whose values the user may pick to narrow the rows.
    void setFilterableColumns(const QList<int>& columns);

    // The row of the model under the current grid row, or -1.
    int currentSourceRow() const;
    // The model rows shown, in the grid's order.
    QList<int> visibleSourceRows() const;
    void hideColumn(int column);

    // What the empty grid says where the rows would be while its rows have not been read
    // (a model that is not open); empty: nothing. The text is `name` + "_Placeholder".
    void setUnopenedText(const QString& text);
    // The text of a grid read by its page's "Ouvrir".
    static QString openHint();
    // Whether that text shows now.
    bool showsUnopenedText() const;

    // Rewrites the footer from the rows shown; called whenever they change.
    std::function<void(GridFooter&, const QList<int>& rows)> summarise;

signals:
    void currentSourceRowChanged(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshFooter();
    void refreshPlaceholder();

    GridFilterModel* m_proxy;
    QTableView* m_view;
    GridFilterHeader* m_header;
    GridFilterBar* m_filterBar;
    QLineEdit* m_search = nullptr;
    GridFooter* m_footer = nullptr;
    QLabel* m_placeholder;
};

} // namespace kova
