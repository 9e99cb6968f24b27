#include "admin/screens/DatabaseAdmin.h"

#include "admin/TData_Creation_Messages.h"
#include "admin/screens/TF_CONFIG_SQL_SERVER.h"
#include "admin/screens/TF_CREE_DATABASE.h"
#include "data/TData1.h"
#include "data/connect/TF_Connecter.h"

using namespace Qt::StringLiterals;

namespace kova {

std::optional<QString> creeDatabase(TData_Creation_Messages& creation, TData1& data, QWidget* parent)
{
    TF_CREE_DATABASE window(data.prompt(), parent);
    window.setFolder(u"D:\\KOVA_ZEVIZEDEZ\\BASE\\"_s);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString name = TData_Creation_Messages::listName(window.name());
    if (name.isEmpty())
        return std::nullopt;
    // The entry is kept whether or not the server created the database.
    if (window.createNew())
        creation.createNewDatabase(name, window.folder());
    return name;
}

void plugDatabaseAdmin(TF_Connecter& dialog, TData1& data, TData_Creation_Messages& creation,
                       SqlServerExecutor& executor)
{
    dialog.createDatabase = [&creation, &data](QWidget* parent) {
        return creeDatabase(creation, data, parent);
    };
    dialog.repairDatabase = [&creation](const QString& base) { creation.SHRINK_DATABASE(base); };
    dialog.configureSqlServer = [&data, &executor](QWidget* parent) {
        TF_CONFIG_SQL_SERVER window(data, executor, parent);
        window.exec();
    };
}

} // namespace kova
