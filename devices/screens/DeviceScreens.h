#pragma once

class QWidget;

namespace kova {

class TData1;

// The device register F_POINTEUS (modal), opened by the main window's "POINTEUS".
void showDeviceRegister(TData1& data1, QWidget* parent);
// The connection status of every registered device (modal).
void showDeviceStatus(TData1& data1, QWidget* parent);

} // namespace kova
