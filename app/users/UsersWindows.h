#pragma once

class QWidget;

namespace kova {

class TData1;

// The change of user: shows the login window until a user logs in or it is closed.
// True when a user logged in; that user is then the current row of the data module's
// UTILISATEUR and the caller applies its rights and closes the screen tabs. On false
// the previous user stays current.
bool appel_user(TData1& data, QWidget* parent);
// The users and rights window, modal.
void showUsersWindow(TData1& data, QWidget* parent);
// The task list window, modal.
void showTasksWindow(TData1& data, QWidget* parent);

} // namespace kova
