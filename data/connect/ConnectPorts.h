#pragma once

#include <QString>

namespace kova {

// Database port probed for a kind of the store: "FB" Firebird, "MSSQL" SQL Server.
// Any other kind has none (0), and a place is never reachable on port 0.
inline quint16 portForKind(const QString& kind)
{
    if (kind == u"FB")
        return 3050;
    if (kind == u"MSSQL")
        return 1433;
    return 0;
}

} // namespace kova
