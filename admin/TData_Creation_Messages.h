#pragma once

#include "admin/SqlServerExecutor.h"

#include <QString>

#include <functional>

namespace kova {

using namespace Qt::StringLiterals;

class JobProgress;
class TData1;

// The second data module: creation, attach, loading and repair of the program's SQL
// Server databases on the default instance of this machine, each action on a short-lived
// connection of its own (login of the settings), run as a job, its outcome shown to the
// user. Names are checked before anything is sent and reach the server only quoted or as
// parameters.
class TData_Creation_Messages
{
public:
    TData_Creation_Messages(TData1& data, SqlServerExecutor& executor);

    // The server of these actions: this machine's default instance.
    static inline const QString Server = u"127.0.0.1"_s;
    static inline const QString Collation = u"Arabic_CI_AS"_s;

    bool CREATE_DATABASE(const QString& name, const QString& folder, const QString& collation,
                         const QString& scriptFile);
    bool ATACHE_DATABASE(const QString& name, const QString& dataFile);
    bool CHARGER_DATABASE(const QString& name, const QString& scriptFile);
    bool SHRINK_DATABASE(const QString& name);

    // "CREE" with its box ticked: warns when Deep Freeze runs, writes the packed creation
    // script to "KOVA_DOC/Cree.sql", creates the folder when it is a path of this
    // machine, creates the database, and removes the script.
    bool createNewDatabase(const QString& name, const QString& folder);
    // The list entry for a typed name: trimmed, every blank made "_".
    static QString listName(const QString& typed);

private:
    using Work = std::function<bool(SqlServerSession& session, JobProgress& progress, QString* error)>;
    // Runs `work` as a job on a connection to `database`; false with the reason. `opened`
    // tells whether the connection opened.
    bool onServer(const QString& title, const QString& database, const Work& work, QString* error,
                  bool* opened = nullptr);
    // The database exists on the server.
    static bool findDatabase(SqlServerSession& session, const QString& name, bool* exists, QString* error);
    bool refuseName(const QString& name);

    TData1& m_data;
    SqlServerExecutor& m_executor;
};

} // namespace kova
