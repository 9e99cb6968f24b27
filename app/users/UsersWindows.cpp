/*
 * Runs the modal windows about users: login, new password, users list and task list. In appel_user
 * a login first has its typed password checked, then goes through askNewPasswordIfEmpty, and only
 * then becomes the current row of UTILISATEUR. The data module and the policy belong to the
 * caller, while each window lives only as long as its function or loop turn.
 */
#include "app/users/UsersWindows.h"

#include "app/users/AdminPassword.h"
#include "app/users/TF_Nouveau_Mot_De_Passe.h"
#include "app/users/TF_User.h"
#include "app/users/TF_Utilisateur.h"
#include "app/users/TF_tache.h"
#include "data/Passwords.h"
#include "data/TData1.h"

using namespace Qt::StringLiterals;

namespace kova {

bool askNewPasswordIfEmpty(TData1& data, AdminPasswordPolicy& policy, const QString& user, QWidget* parent)
{
    if (!AdminPasswordPolicy::needsNewPassword(data, user))
        return true;
    // Read once, so what the window offers and what closing it leads to rest on the same answer.
    const bool canPostpone = policy.canPostpone();
    TF_Nouveau_Mot_De_Passe window(data, user, canPostpone, parent);
    if (window.exec() == QDialog::Accepted)
        return true;
    if (!canPostpone)
        return false;
    policy.postpone();
    return true;
}

bool appel_user(TData1& data, AdminPasswordPolicy& policy, QWidget* parent)
{
    // Users added or renamed since the last login appear in the list.
    data.UTILISATEUR().refresh(data.C1());
    for (;;) {
        TF_User window(data, parent);
        if (window.exec() != QDialog::Accepted) {
            window.restoreOldUser();
            return false;
        }
        const QString user = window.chosenUser();
        const bool checked = checkUserPassword(data, user, window.typedPassword());
        // Cleared before another window can open, whether or not the check succeeded.
        window.clearPassword();
        if (!checked || !askNewPasswordIfEmpty(data, policy, user, parent))
            continue; // the login window again, from the start
        // Read again since the password may just have changed; locate comes last so that its row
        // stays current.
        data.UTILISATEUR().refresh(data.C1());
        data.UTILISATEUR().locate(u"UTILISATEUR"_s, user);
        return true;
    }
}

void showUsersWindow(TData1& data, QWidget* parent)
{
    TF_Utilisateur window(data, parent);
    window.exec();
}

void showTasksWindow(TData1& data, QWidget* parent)
{
    TF_tache window(data, parent);
    window.exec();
}

} // namespace kova
