#pragma once

#include "ui/list/ListDefinition.h"

namespace kova {

using namespace Qt::StringLiterals;

// The user "admin": every right, never renamed nor deleted.
inline const QString AdminUser = u"admin"_s;

// The users list of the users and rights window (name, masked password).
ListDefinition usersListDefinition();
// The task list.
ListDefinition tasksListDefinition();

// The program name shown at login: the program file's name without the platform's
// executable suffix, "_" as spaces, in capitals.
QString programDisplayName(const QString& programFile, const QString& executableSuffix);

} // namespace kova
