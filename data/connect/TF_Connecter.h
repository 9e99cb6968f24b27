#pragma once

#include "data/connect/ConnectionMotileThreading.h"
#include "data/connect/RemoteAddressService.h"
#include "data/connect/ServerBrowser.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QKeyEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace kova {

class ActivityIndicator;
class ConnectionStore;
class PlaceButton;
class TData1;
class TitleBar;

// The connection dialog F_Connecter: choose a database kind and a database of the local
// store, watch which places answer (this machine, the server of the local network, the
// internet server found through the remote address service), open the shared connection
// on the place clicked, then take the login. exec() gives Accepted only after a
// successful login on an open connection; leaving it ends the program (Killer_PID).
class TF_Connecter : public QDialog
{
    Q_OBJECT
public:
    TF_Connecter(TData1& data, ConnectionStore& store, QWidget* parent = nullptr);
    ~TF_Connecter() override;

    // The program file whose name and version the dialog shows (default: this program).
    void setProgramFile(const QString& path);
    // The start-up leaves the first kind of the store current (Firebird).
    void selectFirstKind();
    // Who enumerates the SQL Server machines for the server list (not owned).
    void setServerBrowser(ServerBrowser* browser) { m_browser = browser; }

    // Database creation, repair and the SQL Server configuration, plugged in by the
    // program. `createDatabase` shows the creation window (creating the database when
    // asked) and gives the name to add to the list, nullopt when nothing is added.
    std::function<std::optional<QString>(QWidget* parent)> createDatabase;
    std::function<void(const QString& base)> repairDatabase;
    std::function<void(QWidget* parent)> configureSqlServer;
    // Asked after a right password, before the dialog closes; false refuses the login.
    std::function<bool(const QString& user)> afterLogin;

    QString currentKind() const { return m_kind; }
    QString currentBase() const;
    const TConnectionMotileThreading* scanner() const { return m_scanner.get(); }
    // The row of the remote address service behind the internet place, once found.
    std::optional<RemoteSite> site() const { return m_site; }

    // Closing, whatever the way, stops the probes.
    void done(int result) override;

public slots:
    void Connection_PCClick();
    void Connection_LanClick();
    void Connection_NetClick();
    void B_ConnectClick();
    void LoginClick();
    void FermerClick();
    void QuitterClick();
    void IP2Enter();
    void DELETEClick();
    void PCClick();
    void CREEClick();
    void REPAREClick();
    void CONFIG_SQLClick();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    QWidget* buildKindPanel();
    QWidget* buildPlacesPanel();
    QWidget* buildLoginPanel();
    void wireUi();

    void openStore();
    void setKind(const QString& kind);
    void fillBases(int preferredRow = 0);
    void refreshProgramLabels();
    void restartScanner();
    bool handleKey(QObject* watched, QKeyEvent* key);

    void Exec_PC_Func(bool reachable);
    void Exec_Lan_Func(bool reachable);
    void Exec_Net_Func(bool reachable);
    void showPlace(PlaceButton* place, bool reachable);
    void bindSiteCard(bool bound);
    void updateBusy();

    void openConnection(const QString& server, bool sqlServer);
    void selectUser(const QString& user);

    TData1& m_data;
    ConnectionStore& m_store;
    ServerBrowser* m_browser = nullptr;
    NoServerBrowser m_noBrowser;
    QString m_programFile;
    QString m_kind;
    std::unique_ptr<TConnectionMotileThreading> m_scanner;
    std::shared_ptr<RemoteSiteSlot> m_siteSlot;
    std::optional<RemoteSite> m_site;
    bool m_pcOn = false;
    bool m_lanOn = false;
    bool m_netOn = false;
    bool m_centred = false;

    TitleBar* m_titleBar = nullptr;
    QToolButton* m_quitter = nullptr;
    QTableWidget* m_kinds = nullptr;
    QLabel* m_kindHint = nullptr;
    QComboBox* m_S = nullptr;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_IP2 = nullptr;
    QToolButton* m_PC = nullptr;
    PlaceButton* m_connectionPC = nullptr;
    PlaceButton* m_connectionLan = nullptr;
    PlaceButton* m_connectionNet = nullptr;
    ActivityIndicator* m_activity = nullptr;
    QLabel* m_activityText = nullptr;
    QFrame* m_siteCard = nullptr;
    QLabel* m_siteName = nullptr;
    QLabel* m_siteLogiciel = nullptr;
    QLabel* m_siteEntree = nullptr;
    QPushButton* m_bConnect = nullptr;
    QLabel* m_programName = nullptr;
    QLabel* m_version = nullptr;
    QComboBox* m_CH = nullptr;
    QLineEdit* m_PASS = nullptr;
    QToolButton* m_showPass = nullptr;
    QToolButton* m_login = nullptr;
    QPushButton* m_fermer = nullptr;
    QPushButton* m_cree = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_repare = nullptr;
    QPushButton* m_configSql = nullptr;
};

} // namespace kova
