#include "ArchiveName.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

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
    static const QStringList fixed{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                   QStringLiteral("NUL")};
    if (fixed.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) && stem[3] >= u'1' &&
           stem[3] <= u'9';
}

QString refused(const QString& why)
{
    return QStringLiteral("Nom d'archive refusé : ") + why;
}

} // namespace

QString archiveNameProblem(const QString& name)
{
    for (const QChar c : name) {
        if (isControl(c))
            return refused(
                QStringLiteral("il contient un caractère de contrôle (tabulation, retour à la ligne…)."));
    }
    if (name.contains(u'/') || name.contains(u'\\'))
        return refused(QStringLiteral("« %1 » contient un séparateur de dossier (/ ou \\). "
                                      "Donnez un simple nom de fichier.")
                           .arg(name));
    if (name.contains(QStringLiteral("..")))
        return refused(QStringLiteral("« %1 » contient « .. ».").arg(name));
    for (const QChar c : {u'<', u'>', u':', u'"', u'|', u'?', u'*'}) {
        if (name.contains(c))
            return refused(QStringLiteral("« %1 » contient le caractère %2, interdit dans un nom de fichier.")
                               .arg(name, c));
    }
    if (isReservedDeviceName(name))
        return refused(QStringLiteral("« %1 » est un nom réservé par Windows "
                                      "(CON, PRN, AUX, NUL, COM1 à COM9, LPT1 à LPT9).")
                           .arg(name));
    if (name.size() > ArchiveNameMaxLength)
        return refused(QStringLiteral("il dépasse %1 caractères.").arg(ArchiveNameMaxLength));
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
    const QString refusal = QStringLiteral("Nom d'archive refusé : « %1 » ").arg(name);
    if (name.trimmed().isEmpty())
        return QStringLiteral("Nom d'archive refusé : le nom est vide.");
    if (name.contains(u'/') || name.contains(u'\\'))
        return refusal + QStringLiteral("contient un séparateur de dossier : donnez le nom d'une archive du "
                                        "dossier des archives, sans chemin.");
    if (name.contains(QStringLiteral("..")))
        return refusal + QStringLiteral("contient « .. » : donnez le nom d'une archive du dossier des archives.");
    for (const QChar c : name) {
        if (isControl(c))
            return refusal + QStringLiteral("contient un caractère de contrôle.");
    }
    return {};
}

QString archiveFileLocationProblem(const QString& file, const QString& folder)
{
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("L'archive %1 est introuvable.").arg(QDir::toNativeSeparators(file));
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString real = info.canonicalFilePath();
    if (root.isEmpty() || !info.isFile() || QFileInfo(real).absolutePath() != root)
        return QStringLiteral("Archive refusée : %1 n'est pas un fichier du dossier des archives %2.")
            .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(folder));
    return {};
}

} // namespace kova
