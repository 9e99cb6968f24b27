#include "sheets/import/ImportReport.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova::sheets {

QStringList ImportReport::lines(const QString& storedLabel, int listed) const
{
    QStringList out;
    out << u"Fichier : %1"_s.arg(QDir::toNativeSeparators(path));
    if (cancelled)
        out << u"Import annulé : la base n'a pas été modifiée."_s;
    if (!lockMessage.isEmpty())
        out << u"Import non fait : %1"_s.arg(lockMessage);
    if (!error.isEmpty())
        out << error << u"La base n'a pas été modifiée."_s;
    if (!checked)
        return out;
    out << u"Lignes lues : %1"_s.arg(rowsRead);
    if (!stored)
        return out;
    out << u"%1 : %2"_s.arg(storedLabel).arg(rowsStored);
    out << u"Lignes ignorées : %1"_s.arg(skipped.size());
    const qsizetype shown = listed < 0 ? skipped.size() : std::min<qsizetype>(listed, skipped.size());
    for (qsizetype i = 0; i < shown; ++i)
        out << u"  - ligne %1 : %2"_s.arg(skipped.at(i).row).arg(skipped.at(i).reason);
    if (shown < skipped.size())
        out << u"  - … et %1 autre(s)"_s.arg(skipped.size() - shown);
    return out;
}

} // namespace kova::sheets
