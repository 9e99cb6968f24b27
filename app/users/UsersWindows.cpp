#include "UsersWindows.h"

#include "Passwords.h"
#include "TData1.h"
#include "TF_User.h"
#include "TF_Utilisateur.h"
#include "TF_tache.h"

using namespace Qt::StringLiterals;

namespace kova {

bool appel_user(TData1& data, QWidget* parent)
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
        window.clearPassword();
        if (!checked)
            continue; // the login window again, from the start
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
