#pragma once

#include "data/DataSet.h"
#include "data/JobHost.h"
#include "data/ProgramFolder.h"
#include "data/Settings.h"
#include "data/Sql.h"

#include <QObject>
#include <QSqlDatabase>

#include <optional>

namespace kova {

using namespace Qt::StringLiterals;

class Platform;
class Prompt;

// The data module: the one shared connection C1, the schema updates run after each
// connection, the shared queries and the small utilities every screen uses. One
// instance per process in the program; tests make their own.
class TData1 : public QObject
{
    Q_OBJECT
public:
    TData1(const Settings& settings, Platform& platform, Prompt& prompt, const ProgramFolder& folder,
           QObject* parent = nullptr);
    ~TData1() override;

    // The shared connection and its kind.
    QSqlDatabase C1() const;
    QString connectionName() const { return m_connectionName; }
    DbRef db() const { return {C1(), dialect()}; }
    QString providerName() const { return m_providerName; }
    Dialect dialect() const { return dialectOfProvider(m_providerName); }
    bool isConnected() const;
    QString serverName() const { return m_server; }
    QString databaseName() const { return m_database; }

    // Point C1 at a database and open it. On failure the user sees
    // "Erreur de connection a la base : " and the database, and the process ends.
    bool Params_Connection_FB(const QString& Server1, const QString& Base1);
    bool Params_Connection_MSSQL(const QString& Server1, const QString& Base1);
    // The same without message and end, for the command line and the dialogs that retry.
    bool connectFirebird(const QString& server, const QString& base, DbError* error);
    bool connectSqlServer(const QString& server, const QString& base, DbError* error);
    void closeConnection();

    // Schema updates and shared queries, run after every successful opening.
    void C1AfterConnect();
    // Whether the last opening found a part missing and ran the schema updates.
    bool upgradedOnConnect() const { return m_upgradedOnConnect; }
    // The one statement that tells whether a database has every part the updates add.
    static QString schemaCheckSql(Dialect dialect);

    DataSet& UTILISATEUR() { return m_utilisateur; }
    DataSet& UTILISATEUR_TACHE() { return m_utilisateurTache; }
    DataSet& IDENTITE() { return m_identite; }
    DataSet& POINTEUS() { return m_pointeus; }
    bool openPOINTEUS(DbError* error = nullptr);

    // Published fields.
    QString Server_kova() const { return m_serverKova; }
    void setServer_kova(const QString& server) { m_serverKova = server; }
    bool EFFECTIF_POINTEUS() const { return m_effectifPointeus; }
    void setEFFECTIF_POINTEUS(bool on) { m_effectifPointeus = on; }
    bool POINTAGE_POINTEUS() const { return m_pointagePointeus; }
    void setPOINTAGE_POINTEUS(bool on) { m_pointagePointeus = on; }
    // The staff import may replace the whole register (and what depends on it).
    bool EFFECTIF_REMPLACER() const { return m_effectifRemplacer; }
    void setEFFECTIF_REMPLACER(bool on) { m_effectifRemplacer = on; }
    // "ACCUEIL" shows the day's board instead of the splash picture.
    bool ACCUEIL_TABLEAU() const { return m_accueilTableau; }
    void setACCUEIL_TABLEAU(bool on) { m_accueilTableau = on; }
    QString Mac_Desktop() const { return m_macDesktop; }
    void setMac_Desktop(const QString& mac) { m_macDesktop = mac; }

    // Version of a program file: `result` the product version (cut to `lv` parts when
    // lv > 0), `Desc` the named entry `ky` ("MAJ" when empty).
    void ReadVerInfo(const QString& fn, QString& Desc, QString& result, const QString& ky = {},
                     int lv = 0) const;
    void Killer_PID();

    const Settings& settings() const { return m_settings; }
    Platform& platform() const { return m_platform; }
    Prompt& prompt() const { return m_prompt; }
    // Long work: the program sets its windowed host; without one, jobs run inline.
    JobHost& jobs() const { return m_jobs ? *m_jobs : m_inlineJobs; }
    void setJobHost(JobHost* host) { m_jobs = host; }
    // Runs `work` as a job on a connection of its own to this module's database.
    bool runJob(const QString& title, const JobWork& work, QString* error = nullptr,
                bool cancellable = true) const;
    const ProgramFolder& folder() const { return m_folder; }

signals:
    // UTILISATEURAfterScroll: the current user changed (name, or empty when none).
    void currentUserChanged(const QString& user);

private:
    bool open(const QString& driver, const QString& provider, const QString& server, const QString& base,
              DbError* error);
    void reloadRights();
    // The updates of a database made before their parts; each changes nothing when its
    // part is there.
    void upgradeSchema();

    Settings m_settings;
    Platform& m_platform;
    Prompt& m_prompt;
    ProgramFolder m_folder;
    QString m_connectionName;
    QString m_providerName = ProviderFirebird;
    QString m_server;
    QString m_database;
    JobHost* m_jobs = nullptr;
    mutable InlineJobHost m_inlineJobs;
    bool m_upgradedOnConnect = false;

    DataSet m_utilisateur{u"UTILISATEUR"_s};
    DataSet m_utilisateurTache{u"UTILISATEUR_TACHE"_s};
    DataSet m_identite{u"IDENTITE"_s};
    DataSet m_pointeus{u"POINTEUS"_s};

    QString m_serverKova = u"127.0.0.1"_s;
    bool m_effectifPointeus = false;
    bool m_pointagePointeus = false;
    bool m_effectifRemplacer = false;
    bool m_accueilTableau = false;
    QString m_macDesktop;
};

} // namespace kova
