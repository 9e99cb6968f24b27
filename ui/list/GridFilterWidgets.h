#pragma once

#include <QFrame>
#include <QHeaderView>
#include <QSet>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableView;
class QToolButton;

namespace kova {

class GridFilterModel;
struct GridStyle;

// A grid's column header whose filterable sections carry a drop-down button at their
// right end (a funnel, highlighted while the column is filtered); pressing it, or
// "Filtrer…" in the section's context menu, asks for the column's filter. Elsewhere a
// click sorts as usual; the sort arrow is drawn beside the button.
class GridFilterHeader : public QHeaderView
{
    Q_OBJECT
public:
    GridFilterHeader(const GridFilterModel* filter, QWidget* parent = nullptr);

    void setFilterable(const QList<int>& columns);
    bool isFilterable(int column) const { return m_filterable.contains(column); }
    // The drop-down button of a section, in header coordinates.
    QRect buttonRect(int column) const;

signals:
    void filterRequested(int column);
    void clearRequested(int column);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect buttonIn(const QRect& section) const;
    int buttonAt(const QPoint& pos) const;

    const GridFilterModel* m_filter;
    QSet<int> m_filterable;
    int m_hover = -1;
    bool m_pressedButton = false;
};

// The drop-down of one column: its values with a check box each, "(Tous)" first, a box
// to find a value in a long list, "OK" and "Annuler". OK sets the column's condition to
// the values checked (all of them: no condition). Named after the grid: name +
// "_FilterPopup", "_FilterValues", "_FilterFind", "_FilterOk", "_FilterCancel".
class GridFilterPopup : public QFrame
{
    Q_OBJECT
public:
    GridFilterPopup(GridFilterModel* filter, int column, const QString& gridName, QWidget* parent);

    QListWidget* values() const { return m_list; }
    // The item of a value (the empty value reads "(vide)"), or null.
    QListWidgetItem* item(const QString& value) const;
    void accept();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void itemChanged(QListWidgetItem* item);
    void itemClicked(QListWidgetItem* item);
    void find(const QString& text);
    void updateAll();

    GridFilterModel* m_filter;
    int m_column;
    QLineEdit* m_find;
    QListWidget* m_list;
    QListWidgetItem* m_all;
    QPushButton* m_ok = nullptr;
    QListWidgetItem* m_toggled = nullptr;
    bool m_updating = false;
};

// The line under a grid that shows its column filter, with a button that clears it;
// hidden while nothing is filtered. The text is name + "_Filter", the button
// name + "_FilterClear".
class GridFilterBar : public QFrame
{
    Q_OBJECT
public:
    GridFilterBar(GridFilterModel* filter, const QString& gridName, const GridStyle& look,
                  QWidget* parent = nullptr);

    QString text() const;

private:
    void refresh();

    GridFilterModel* m_filter;
    QLabel* m_text;
    QToolButton* m_clear;
};

// Installs the filter header on `view` (before its look is applied) and opens the
// drop-down of a column when the header asks for it.
GridFilterHeader* installGridFilter(QTableView* view, GridFilterModel* filter);

} // namespace kova
