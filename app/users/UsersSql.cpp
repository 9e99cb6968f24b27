#include "app/users/UsersSql.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kova {

ListDefinition usersListDefinition()
{
    ListDefinition d;
    d.subject = u"UTILISATEUR"_s;
    d.select = {"SELECT A.* FROM UTILISATEUR A ORDER BY A.UTILISATEUR"};
    d.insert = {"INSERT INTO UTILISATEUR (UTILISATEUR, PASS) VALUES (:UTILISATEUR, :PASS)"};
    // A new user starts with every task refused, so nothing is allowed until granted.
    // Two texts: VARCHAR vs NVARCHAR.
    d.insertAlso = {"INSERT INTO UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE)"
                    " SELECT CAST(:UTILISATEUR AS VARCHAR(50)), T.TACHE, 0 FROM TACHE T",
                    "INSERT INTO UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE)"
                    " SELECT CAST(:UTILISATEUR AS NVARCHAR(50)), T.TACHE, 0 FROM TACHE T"};
    d.update = {"UPDATE UTILISATEUR SET UTILISATEUR = :UTILISATEUR, PASS = :PASS WHERE UTILISATEUR = "
                ":OLD_UTILISATEUR"};
    // The user's rights go with it (cascading key).
    d.remove = {"DELETE FROM UTILISATEUR WHERE UTILISATEUR = :OLD_UTILISATEUR"};
    d.keys = {u"UTILISATEUR"_s};
    ListColumn pass{u"PASS"_s, u"Mot de passe"_s};
    // Neither the stored form nor whether it is empty is shown.
    pass.format = [](const QVariant&) { return QString(8, QChar(0x25CF)); };
    d.columns = {{u"UTILISATEUR"_s, u"Utilisateur"_s, 260}, pass};
    d.lock = [](const QSqlRecord& row) {
        return row.value(u"UTILISATEUR"_s).toString() == AdminUser ? RowLock::Key : RowLock::Free;
    };
    d.lockTexts.key = u"L'utilisateur « %1 » administre le programme : il ne peut pas être renommé."_s;
    d.lockTexts.remove = u"L'utilisateur « %1 » administre le programme : il ne peut pas être supprimé."_s;
    return d;
}

ListDefinition tasksListDefinition()
{
    ListDefinition d;
    d.subject = u"TACHE"_s;
    d.select = {"SELECT A.* FROM TACHE A ORDER BY A.TACHE"};
    d.insert = {"INSERT INTO TACHE (TACHE, BUTTON_AR) VALUES (:TACHE, :BUTTON_AR)"};
    // A rename carries into every user's rights (cascading key).
    d.update = {"UPDATE TACHE SET TACHE = :TACHE WHERE TACHE = :OLD_TACHE"};
    d.remove = {"DELETE FROM TACHE WHERE TACHE = :OLD_TACHE"};
    d.keys = {u"TACHE"_s};
    d.columns = {{u"TACHE"_s, u"Tache"_s}};
    return d;
}

QString programDisplayName(const QString& programFile, const QString& executableSuffix)
{
    QString name = QFileInfo(programFile).fileName();
    if (!executableSuffix.isEmpty() && name.endsWith(executableSuffix, Qt::CaseInsensitive))
        name.chop(executableSuffix.size());
    return name.replace(u'_', u' ').toUpper();
}

} // namespace kova
