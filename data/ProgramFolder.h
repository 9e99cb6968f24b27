#pragma once

#include <QDir>
#include <QString>

namespace kova {

using namespace Qt::StringLiterals;

// The program folder and the names the program keeps in it.
class ProgramFolder
{
public:
    explicit ProgramFolder(const QString& path) : m_path(QDir(path).absolutePath() + u'/') {}

    const QString& path() const { return m_path; } // with a trailing separator
    QString docFolder() const { return m_path + u"KOVA_DOC"_s; }
    QString storeFile() const { return docFolder() + u"/Connection.Kova"_s; }
    QString archiveFolder() const { return m_path + u"ARCHIVE/"_s; }
    QString updatesFolder() const { return m_path + u"Updates"_s; }
    QString emptyDatabaseZip() const { return archiveFolder() + u"VIDE.zip"_s; }
    QString databaseFile() const { return m_path + u"KOVA_ZEVIZEDEZ.FDB"_s; }

private:
    QString m_path;
};

} // namespace kova
