#include "app/users/AdminPassword.h"

#include "app/users/UsersSql.h"
#include "data/Passwords.h"

namespace kova {

bool AdminPasswordPolicy::needsNewPassword(TData1& data, const QString& user)
{
    return user == AdminUser && hasEmptyPassword(data, user);
}

} // namespace kova
