#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kova {

// Program versions "major.minor.release.build", compared number by number: 1.0.0.10 is
// newer than 1.0.0.9. Missing trailing parts count as 0.
std::optional<QList<quint32>> parseVersion(const QString& text);
// The version in its "%d.%d.%d.%d" form; empty when `text` is not a version.
QString normalizedVersion(const QString& text);
// < 0, 0 or > 0. An empty or malformed version is lower than any version.
int compareVersions(const QString& a, const QString& b);
inline bool isVersionGreater(const QString& a, const QString& b)
{
    return compareVersions(a, b) > 0;
}
// The greatest of `inOrder`: a later one replaces the choice only when strictly greater.
QString newestVersion(const QStringList& inOrder);

} // namespace kova
