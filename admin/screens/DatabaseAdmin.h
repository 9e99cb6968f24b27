#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace kova {

class SqlServerExecutor;
class TData1;
class TData_Creation_Messages;
class TF_Connecter;

// "CREE": the creation window; on "OK" with a name, the name as the list keeps it, after
// the database has been created when the window's box was ticked. nullopt on "Fermer" or
// a blank name.
std::optional<QString> creeDatabase(TData_Creation_Messages& creation, TData1& data, QWidget* parent);

// Plugs the connection dialog's "CREE", "REPARE" and "CONFIG SQL" into the administration
// of SQL Server.
void plugDatabaseAdmin(TF_Connecter& dialog, TData1& data, TData_Creation_Messages& creation,
                       SqlServerExecutor& executor);

} // namespace kova
