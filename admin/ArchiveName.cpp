#include "admin/ArchiveName.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || c.category() == QChar::Other_Format ||
           c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}

bool isReservedDeviceName(const QString& name)
{
    // Windows ignores what follows the first dot, and trailing blanks before it.
    QString stem = name.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    stem = stem.toUpper();
    static const QStringList fixed{u"CON"_s, u"PRN"_s, u"AUX"_s, u"NUL"_s};
    if (fixed.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) && stem[3] >= u'1' &&
           stem[3] <= u'9';
}

QString refused(const QString& why)
{
    return u"Nom d'archive refusé : "_s + why;
}

} // namespace

QString archiveNameProblem(const QString& name)
{
    for (const QChar c : name) {
        if (isControl(c))
            return refused(u"il contient un caractère de contrôle (tabulation, retour à la ligne…)."_s);
    }
    if (name.contains(u'/') || name.contains(u'\\'))
        return refused(u"« %1 » contient un séparateur de dossier (/ ou \\). "
                       "Donnez un simple nom de fichier."_s.arg(name));
    if (name.contains(u".."_s))
        return refused(u"« %1 » contient « .. »."_s.arg(name));
    for (const QChar c : {u'<', u'>', u':', u'"', u'|', u'?', u'*'}) {
        if (name.contains(c))
            return refused(
                u"« %1 » contient le caractère %2, interdit dans un nom de fichier."_s.arg(name, c));
    }
    if (isReservedDeviceName(name))
        return refused(u"« %1 » est un nom réservé par Windows "
                       "(CON, PRN, AUX, NUL, COM1 à COM9, LPT1 à LPT9)."_s.arg(name));
    if (name.size() > ArchiveNameMaxLength)
        return refused(u"il dépasse %1 caractères."_s.arg(ArchiveNameMaxLength));
    return {};
}

bool isFileDirectlyIn(const QString& path, const QString& folder)
{
    if (folder.isEmpty() || !path.startsWith(folder))
        return false;
    const QString fileName = path.mid(folder.size());
    if (fileName.isEmpty() || fileName == u"." || fileName == u".." || fileName.contains(u'/') ||
        fileName.contains(u'\\'))
        return false;
    return !QFileInfo(path).isSymLink();
}

QString archiveFileNameProblem(const QString& name)
{
    const QString refusal = u"Nom d'archive refusé : « %1 » "_s.arg(name);
    if (name.trimmed().isEmpty())
        return u"Nom d'archive refusé : le nom est vide."_s;
    if (name.contains(u'/') || name.contains(u'\\'))
        return refusal + u"contient un séparateur de dossier : donnez le nom d'une archive du "
                         "dossier des archives, sans chemin."_s;
    if (name.contains(u".."_s))
        return refusal + u"contient « .. » : donnez le nom d'une archive du dossier des archives."_s;
    for (const QChar c : name) {
        if (isControl(c))
            return refusal + u"contient un caractère de contrôle."_s;
    }
    return {};
}

QString archiveFileLocationProblem(const QString& file, const QString& folder)
{
    const QFileInfo info(file);
    if (!info.exists())
        return u"L'archive %1 est introuvable."_s.arg(QDir::toNativeSeparators(file));
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString real = info.canonicalFilePath();
    if (root.isEmpty() || !info.isFile() || QFileInfo(real).absolutePath() != root)
        return u"Archive refusée : %1 n'est pas un fichier du dossier des archives %2."_s.arg(
            QDir::toNativeSeparators(file), QDir::toNativeSeparators(folder));
    return {};
}

} // namespace kova
