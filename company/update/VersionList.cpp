#include "VersionList.h"

#include "VersionNumber.h"

#include <QRegularExpression>

namespace kova {

std::optional<SiteEntry> findSiteEntry(const QByteArray& list, const QString& fileName, QString* error)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString text = QString::fromUtf8(list);
    for (const QString& entry : text.split(u';')) {
        const QStringList fields = entry.trimmed().split(blanks, Qt::SkipEmptyParts);
        if (fields.value(0) != fileName)
            continue;
        const QString version = normalizedVersion(fields.value(2));
        if (fields.size() < 3 || version.isEmpty()) {
            *error = QStringLiteral(
                         "l'entrée de %1 dans la liste des versions est incomplète ou illisible : « %2 »")
                         .arg(fileName, entry.trimmed().left(120));
            return std::nullopt;
        }
        return SiteEntry{fields[1], version};
    }
    *error = QStringLiteral("la liste des versions du serveur ne contient pas %1").arg(fileName);
    return std::nullopt;
}

} // namespace kova
