#pragma once

// Message texts shared by the readers; every message names the file.

#include <QDir>
#include <QString>

using namespace Qt::StringLiterals;

namespace kova::sheets {

inline QString fileLabel(const QString& path)
{
    return u"« %1 »"_s.arg(QDir::toNativeSeparators(path));
}

// "Le fichier « x » ne peut pas être lu : <reason>."
inline QString unreadable(const QString& path, const QString& reason)
{
    return u"Le fichier %1 ne peut pas être lu : %2."_s.arg(fileLabel(path), reason);
}

// A count with its thousands apart: "1 000 000".
inline QString grouped(qint64 n)
{
    QString text = QString::number(n);
    for (qsizetype i = text.size() - 3; i > 0 && text.at(i - 1).isDigit(); i -= 3)
        text.insert(i, u' ');
    return text;
}

inline QString notASpreadsheet(const QString& path)
{
    return u"Le fichier %1 n'est ni un classeur Excel (XLSX, XLS) ni un fichier texte CSV."_s.arg(
        fileLabel(path));
}

} // namespace kova::sheets
