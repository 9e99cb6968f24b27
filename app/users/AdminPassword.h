#pragma once

#include <QString>

namespace kova {

class TData1;

// While "admin" keeps the empty password of a new database, each of its logins asks for
// a new one. The program holds one of these for its whole run: the choice may be put off
// once, the first time it is asked.
class AdminPasswordPolicy
{
public:
    // Whether the login of `user` must ask for a new password.
    static bool needsNewPassword(TData1& data, const QString& user);

    bool canPostpone() const { return !m_postponed; }
    void postpone() { m_postponed = true; }

private:
    bool m_postponed = false;
};

} // namespace kova
