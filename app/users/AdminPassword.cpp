#include "AdminPassword.h"

#include "Passwords.h"
#include "UsersSql.h"

namespace kova {

bool AdminPasswordPolicy::needsNewPassword(TData1& data, const QString& user)
{
    return user == AdminUser && hasEmptyPassword(data, user);
}

} // namespace kova
