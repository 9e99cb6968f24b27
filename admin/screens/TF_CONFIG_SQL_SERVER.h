#pragma once

#include "admin/SqlServerConfiguration.h"

#include <QDialog>

class QLineEdit;
class QWidget;

namespace kova {

class TData1;

// F_CONFIG_SQL_SERVER: prepares this machine's SQL Server for the program. "Config MSSQL"
// runs every step; the steps are also the buttons of a hidden panel.
class TF_CONFIG_SQL_SERVER : public QDialog
{
    Q_OBJECT
public:
    TF_CONFIG_SQL_SERVER(TData1& data1, SqlServerExecutor& executor, QWidget* parent = nullptr);

    SqlServerConfiguration& configuration() { return m_configuration; }

public slots:
    void Config_MSSQLClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    TData1& m_data;
    SqlServerConfiguration m_configuration;
    QLineEdit* m_password;
    QLineEdit* m_system;
    QWidget* m_steps;
};

} // namespace kova
