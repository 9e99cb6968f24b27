#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <ibase.h>

#include <optional>

namespace kova {

// The fbclient attachment behind an open QIBASE connection, for the calls Qt does not make.
inline std::optional<isc_db_handle> firebirdAttachment(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver() || db.driverName() != u"QIBASE")
        return std::nullopt;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.metaType().sizeOf() != int(sizeof(isc_db_handle)))
        return std::nullopt;
    return *static_cast<const isc_db_handle*>(handle.constData());
}

} // namespace kova
