#pragma once

#include <QWidget>

#include <functional>

class QAbstractItemModel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

namespace kova {

class GridFooter;
struct GridStyles;

// A read-only grid of the attendance screen: the search box always shown above the rows,
// the rows (sortable by their header) and, when asked for, the summary footer.
class AttendanceGrid : public QWidget
{
    Q_OBJECT
public:
    // `name` is the grid's object name; the search box is `name` + "_Search".
    AttendanceGrid(const QString& name, QAbstractItemModel* model, const GridStyles& styles, bool search,
                   bool footer, QWidget* parent = nullptr);

    QTableView* view() const { return m_view; }
    QSortFilterProxyModel* proxy() const { return m_proxy; }
    GridFooter* footer() const { return m_footer; }
    QLineEdit* searchBox() const { return m_search; }

    // The row of the model under the current grid row, or -1.
    int currentSourceRow() const;
    // The model rows shown, in the grid's order.
    QList<int> visibleSourceRows() const;
    void hideColumn(int column);

    // Rewrites the footer from the rows shown; called whenever they change.
    std::function<void(GridFooter&, const QList<int>& rows)> summarise;

signals:
    void currentSourceRowChanged(int row);

private:
    void refreshFooter();

    QSortFilterProxyModel* m_proxy;
    QTableView* m_view;
    QLineEdit* m_search = nullptr;
    GridFooter* m_footer = nullptr;
};

} // namespace kova
