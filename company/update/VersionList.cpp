#include "company/update/VersionList.h"

#include "company/update/VersionNumber.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kova {

std::optional<SiteEntry> findSiteEntry(const QByteArray& list, const QString& fileName, QString* error)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QString text = QString::fromUtf8(list);
    for (const QString& entry : text.split(u';')) {
        const QStringList fields = entry.trimmed().split(blanks, Qt::SkipEmptyParts);
        if (fields.value(0) != fileName)
            continue;
        const QString version = normalizedVersion(fields.value(2));
        if (fields.size() < 3 || version.isEmpty()) {
            *error = u"l'entrée de %1 dans la liste des versions est incomplète ou illisible : « %2 »"_s.arg(
                fileName, entry.trimmed().left(120));
            return std::nullopt;
        }
        return SiteEntry{fields[1], version};
    }
    *error = u"la liste des versions du serveur ne contient pas %1"_s.arg(fileName);
    return std::nullopt;
}

} // namespace kova
