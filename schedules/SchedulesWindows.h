#pragma once

class QWidget;

namespace kova {

class TData1;

// Entry points of the main window: the two tabs and the modal holidays window.
QWidget* createTimingScreen(TData1& data1, QWidget* parent);
QWidget* createTypeTimingScreen(TData1& data1, QWidget* parent);
void showHolidaysWindow(TData1& data1, QWidget* parent);

} // namespace kova
