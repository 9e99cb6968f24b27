#pragma once

#include "data/connect/ServerBrowser.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace kova {

// F_Liste_Serveur: the SQL Server machines of the network; "Oui" or a double click
// chooses one, "Anuller" closes without choice.
class TF_Liste_Serveur : public QDialog
{
    Q_OBJECT
public:
    enum Column
    {
        SERVEUR,
        ORDINATEUR,
        IP,
        MAC,
        DOMAIN,
        ColumnCount
    };

    explicit TF_Liste_Serveur(ServerBrowser& browser, QWidget* parent = nullptr);

    // IP address of the chosen row; empty when none was chosen.
    QString selectedIp() const { return m_selectedIp; }

public slots:
    void OuiClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void enumerate();
    void choose(int row);

    ServerBrowser& m_browser;
    QTableWidget* m_grid;
    QLabel* m_empty;
    QString m_selectedIp;
    bool m_enumerated = false;
};

} // namespace kova
