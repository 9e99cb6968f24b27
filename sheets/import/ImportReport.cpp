#include "ImportReport.h"

#include <QDir>

#include <algorithm>

namespace kova::sheets {

QStringList ImportReport::lines(const QString& storedLabel, int listed) const
{
    QStringList out;
    out << QStringLiteral("Fichier : %1").arg(QDir::toNativeSeparators(path));
    if (cancelled)
        out << QStringLiteral("Import annulé : la base n'a pas été modifiée.");
    if (!lockMessage.isEmpty())
        out << QStringLiteral("Import non fait : %1").arg(lockMessage);
    if (!error.isEmpty())
        out << error << QStringLiteral("La base n'a pas été modifiée.");
    if (!checked)
        return out;
    out << QStringLiteral("Lignes lues : %1").arg(rowsRead);
    if (!stored)
        return out;
    out << QStringLiteral("%1 : %2").arg(storedLabel).arg(rowsStored);
    out << QStringLiteral("Lignes ignorées : %1").arg(skipped.size());
    const qsizetype shown = listed < 0 ? skipped.size() : std::min<qsizetype>(listed, skipped.size());
    for (qsizetype i = 0; i < shown; ++i)
        out << QStringLiteral("  - ligne %1 : %2").arg(skipped.at(i).row).arg(skipped.at(i).reason);
    if (shown < skipped.size())
        out << QStringLiteral("  - … et %1 autre(s)").arg(skipped.size() - shown);
    return out;
}

} // namespace kova::sheets
