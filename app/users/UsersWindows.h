#pragma once

class QString;
class QWidget;

namespace kova {

class AdminPasswordPolicy;
class TData1;

// After a right password: while "admin" has the empty password, asks for a new one
// (TF_Nouveau_Mot_De_Passe). True when the login goes on: a password was chosen, the user
// is not concerned, or the choice was put off while `policy` still allowed it.
bool askNewPasswordIfEmpty(TData1& data, AdminPasswordPolicy& policy, const QString& user, QWidget* parent);

// The change of user: shows the login window until a user logs in or it is closed.
// True when a user logged in; that user is then the current row of the data module's
// UTILISATEUR and the caller applies its rights and closes the screen tabs. On false
// the previous user stays current. "admin" with the empty password is asked for a new one
// before the change completes.
bool appel_user(TData1& data, AdminPasswordPolicy& policy, QWidget* parent);
// The users and rights window, modal.
void showUsersWindow(TData1& data, QWidget* parent);
// The task list window, modal.
void showTasksWindow(TData1& data, QWidget* parent);

} // namespace kova
