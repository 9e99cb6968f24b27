#pragma once

#include <QWidget>

#include <functional>

class QProgressBar;
class QToolButton;

namespace kova {

class ListScreen;
class StaffDevicePanel;
class TData1;

// The staff register screen: the list of EFFECTIF with its editor, search,
// "Regroupement", leave ("Congé"), the spreadsheet commands and, for users holding
// EFFECTIF_POINTEUS, the device panel. Lives as a tab of the main window.
class TF_EFFECTIF : public QWidget
{
    Q_OBJECT
public:
    explicit TF_EFFECTIF(TData1& data1, QWidget* parent = nullptr);

    // Hooks of the commands that other windows provide; a command without hook does nothing.
    std::function<void()> showDeviceStatus; // B_Zevizedez_Connecté
    std::function<void()> importExcel;      // B_Import_Excel
    std::function<void()> exportExcel;      // B_Excel

    ListScreen* staff() const { return m_staff; }
    StaffDevicePanel* devicePanel() const { return m_devices; }
    QProgressBar* progressBar() const { return m_progress; }

    void B_RegroupementClick();
    void B_EFFECTIF_CONGEClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* barButton(const QString& name, const QString& caption, int icon);

    TData1& m_data;
    ListScreen* m_staff;
    StaffDevicePanel* m_devices;
    QProgressBar* m_progress;
    bool m_opened = false;
};

// The staff screen for the main window's tab "EFFECTIF".
QWidget* createStaffScreen(TData1& data1, QWidget* parent);

} // namespace kova
