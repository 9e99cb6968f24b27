#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kova {

// One program's entry in the update server's version list.
struct SiteEntry
{
    QString date;
    QString version; // normalised, never empty
};

// The version list holds entries ended by ";", each made of blank-separated fields: the
// program file name, the date, the version and an unused field. Returns the first entry
// whose file name is `fileName` (the whole field, so that "OLD_KOVA_ZEVIZEDEZ.exe" is not
// taken for it); nullopt when there is none or its version is not a version, with the
// reason in `error`.
std::optional<SiteEntry> findSiteEntry(const QByteArray& list, const QString& fileName, QString* error);

} // namespace kova
