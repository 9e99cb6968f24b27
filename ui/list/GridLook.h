#pragma once

#include <QIcon>

#include <functional>

class QLabel;
class QTableView;
class QWidget;

namespace kova {

struct GridStyles;

// The look every grid shares: Head_Blue headers, Row_Blue rows, whole-row selection,
// read-only cells.
void applyGridStyle(QTableView* view, const GridStyles& styles);
// Runs `change` (a new search text, a filter) and gives the grid back the horizontal
// position it had: the view would otherwise scroll to its current cell's column.
void keepHorizontalScroll(QTableView* view, const std::function<void()>& change);
// A caption panel above a grid (FindPanel_Blue ground).
void applyPanelStyle(QWidget* panel, const GridStyles& styles);

enum class ListIcon
{
    Add,
    Modify,
    Delete,
    Tasks,
    Find
};
QIcon listIcon(ListIcon which);

// Enter and Return move the focus to the next control of `window` wherever a control
// leaves the key unused (buttons still click on Enter).
void enterMovesFocus(QWidget* window);

} // namespace kova
