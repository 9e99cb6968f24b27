#pragma once

#include "devices/PushRegister.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;

namespace kova {

class ListScreen;
class TData1;

// The device register F_POINTEUS: the list of time clocks with its editor, the scan
// of an address range for new clocks, and the connection status dialog.
class TF_POINTEUS : public QDialog
{
    Q_OBJECT
public:
    explicit TF_POINTEUS(TData1& data1, QWidget* parent = nullptr);
    ~TF_POINTEUS() override;

    ListScreen* devices() const { return m_devices; }
    bool isScanning() const { return m_scanning; }

public slots:
    void B_ScanClick();
    void B_Zevizedez_ConnecteClick();
    // Adds the push clock the receiver heard without finding it in the register.
    void B_Ajouter_PushClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void showUnknownPushClocks();

    TData1& m_data;
    ListScreen* m_devices;
    QLineEdit* m_ip1;
    QLineEdit* m_ip2;
    QLabel* m_ip4;
    QToolButton* m_scan;
    QToolButton* m_status;
    QWidget* m_pushBar;
    QLabel* m_pushText;
    QToolButton* m_addPush;
    QList<UnknownPushClock> m_unknown;
    bool m_opened = false;
    bool m_scanning = false;
};

} // namespace kova
